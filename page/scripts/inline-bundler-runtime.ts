// The bundler puts its module-interop helpers (a few hundred bytes of pure functions) into a
// chunk of their own when more than one chunk needs them. The page ships a fixed set of scripts,
// so this plugin gives every chunk that imports the helpers a private copy and drops the chunk.

import type { OutputAsset, OutputBundle, OutputChunk } from 'rolldown';
import type { Plugin } from 'vite';

const helperChunkName = 'rolldown-runtime';
const exportClause = /export\s*\{([^}]*)\}\s*;?\s*$/;

function bindings(clause: string): Array<{ inner: string; outer: string }> {
  return clause
    .split(',')
    .map((part) => part.trim())
    .filter(Boolean)
    .map((part) => {
      const [inner, outer = inner] = part.split(/\s+as\s+/);
      return { inner: inner.trim(), outer: outer.trim() };
    });
}

export function inlineBundlerRuntime(): Plugin {
  return {
    name: 'kelvoran:inline-bundler-runtime',
    apply: 'build',
    enforce: 'post',
    generateBundle(_options, bundle: OutputBundle) {
      const items = () => Object.values(bundle) as Array<OutputChunk | OutputAsset>;
      const helper = items().find(
        (item): item is OutputChunk => item.type === 'chunk' && item.name === helperChunkName,
      );
      if (!helper) return;
      const exported = exportClause.exec(helper.code);
      if (!exported || /\bimport\b/.test(helper.code.slice(0, 200))) {
        this.error(`unexpected shape of ${helper.fileName}`);
      }
      const body = helper.code.slice(0, exported.index);
      const exports = bindings(exported[1]);
      const fileName = helper.fileName.slice(helper.fileName.lastIndexOf('/') + 1);
      const importStatement = new RegExp(
        `import\\s*\\{([^}]*)\\}\\s*from\\s*["']\\./${fileName.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}["']\\s*;?`,
      );

      for (const item of items()) {
        if (item.type !== 'chunk' || item === helper) continue;
        const statement = importStatement.exec(item.code);
        if (!statement) continue;
        const wanted = bindings(statement[1]);
        const returned = exports.map(({ inner, outer }) => `${outer}:${inner}`).join(',');
        const taken = wanted.map(({ inner, outer }) => `${inner}:${outer}`).join(',');
        const copy = `const{${taken}}=(()=>{${body};return{${returned}}})();`;
        item.code = item.code.slice(0, statement.index) + copy + item.code.slice(statement.index + statement[0].length);
        item.imports = item.imports.filter((name: string) => name !== helper.fileName);
      }
      for (const item of items()) {
        if (item.type === 'chunk' && item.code.includes(fileName)) {
          this.error(`${item.fileName} still refers to ${helper.fileName}`);
        }
      }
      delete bundle[helper.fileName];
    },
  };
}
