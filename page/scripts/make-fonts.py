#!/usr/bin/python3
"""Builds the page's web fonts and licence texts from Debian and npm packages.

Writes <out>/fonts/*.woff2 and <out>/fonts/licenses/*.txt (out is the public folder that the page
build copies whole) and the page's font table, src/fonts/font-table.ts. Every output is derived
deterministically from its inputs, so the hashes in the table stay put between builds.

Run with Debian's python3 (python3-fonttools, python3-brotli).
"""

import copy
import hashlib
import json
import os
import re
import shutil
import sys
from concurrent.futures import ProcessPoolExecutor
from pathlib import Path

try:
    from fontTools import subset
    from fontTools.ttLib import TTFont
    from fontTools.ttLib.tables._c_m_a_p import CmapSubtable
except ImportError:
    sys.exit("make-fonts: python3-fonttools is missing (scripts/install-deps installs it)")

PAGE = Path(__file__).resolve().parent.parent
MODULES = PAGE / "node_modules"
NANUM = Path("/usr/share/fonts/truetype/nanum")
DEJAVU = Path("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")
DEJAVU_COPYRIGHT = Path("/usr/share/doc/fonts-dejavu-core/copyright")

# Common document symbols: reference marks, shapes, arrows, checks, circled numbers.
SYMBOLS = (
    "※●○◎◉■□▣▲△▶▷▼▽◀◁◆◇◈★☆☎☏☜☞♠♡♣♤♥♧♦♨♩♪♫♬"
    "→←↑↓↔↕⇒⇔⇐↗↘↙↖✓✔✕✖✗✘❖❶❷❸❹❺❻❼❽❾❿"
    "①②③④⑤⑥⑦⑧⑨⑩⑪⑫⑬⑭⑮"
    "·•‥…′″‰§¶†‡°±×÷≠≤≥∞∴∵√∑∏∫∂∇∈∋⊂⊃∪∩∧∨¬∀∃℃℉№™©®"
    " \u00a0"  # spaces, so runs of symbols keep their gaps
)


def fail(message):
    sys.exit(f"make-fonts: {message}")


def need(path):
    if not path.exists():
        fail(f"missing input {path} (run scripts/install-deps)")
    return path


def save_woff2(font, target):
    font.flavor = "woff2"
    target.parent.mkdir(parents=True, exist_ok=True)
    tmp = target.with_suffix(".tmp")
    font.save(tmp, reorderTables=True)
    tmp.replace(target)


def load(path):
    # Keep the head table's dates so that the same inputs give the same bytes.
    return TTFont(path, recalcTimestamp=False)


def set_cmap(font, mapping):
    bmp = {cp: name for cp, name in mapping.items() if cp <= 0xFFFF}
    tables = []
    for platform, encoding, fmt, cmap in ((0, 3, 4, bmp), (3, 1, 4, bmp), (3, 10, 12, mapping)):
        if fmt == 12 and len(mapping) == len(bmp):
            continue
        table = CmapSubtable.newSubtable(fmt)
        table.platformID, table.platEncID, table.language = platform, encoding, 0
        table.cmap = dict(cmap)
        tables.append(table)
    font["cmap"].tables = tables


def merge_slices(paths):
    """Joins the unicode-range slices of one face (TrueType outlines) back into one font.

    The first slice is the base and keeps its layout tables; every later slice contributes the
    glyphs (with their components) for the characters that the font does not map yet.
    """
    base = load(paths[0])
    order = list(base.getGlyphOrder())
    glyf = base["glyf"]
    metrics = base["hmtx"].metrics
    mapping = dict(base.getBestCmap())
    for path in paths[1:]:
        slice_font = load(path)
        source_glyf = slice_font["glyf"]
        source_metrics = slice_font["hmtx"].metrics
        renamed = {}

        def take(name):
            if name in renamed:
                return renamed[name]
            glyph = copy.deepcopy(source_glyf[name])
            new_name = f"m{len(order):05d}"
            renamed[name] = new_name
            order.append(new_name)  # claim the name before components take theirs
            if glyph.isComposite():
                for component in glyph.components:
                    component.glyphName = take(component.glyphName)
            glyf.glyphs[new_name] = glyph
            metrics[new_name] = source_metrics[name]
            return new_name

        for codepoint, name in sorted(slice_font.getBestCmap().items()):
            if codepoint not in mapping:
                mapping[codepoint] = take(name)
    glyf.glyphOrder = order
    base.setGlyphOrder(order)
    set_cmap(base, mapping)
    base["post"].formatType = 3.0
    base["post"].extraNames = []
    base["post"].mapping = {}
    for tag in ("VDMX", "hdmx", "LTSH"):
        if tag in base:
            del base[tag]
    os2 = base["OS/2"]
    os2.usFirstCharIndex = min(mapping)
    os2.usLastCharIndex = min(max(mapping), 0xFFFF)
    os2.recalcUnicodeRanges(base)
    return base


def slice_paths(package, face, weight):
    files = sorted((MODULES / "@fontsource" / package / "files").glob(f"{face}-*-{weight}-normal.woff2"))
    if not files:
        fail(f"no slices of {package} at weight {weight} (run npm ci)")

    def rank(path):
        part = path.name[len(face) + 1 : -len(f"-{weight}-normal.woff2")]
        named = {"latin": 0, "latin-ext": 1}
        if part in named:
            return (0, named[part], "")
        if part.isdigit():
            return (1, int(part), "")
        return (2, 0, part)

    return sorted(files, key=rank)


def make_face(job):
    """One whole face: a TrueType file converted, or npm slices joined (see merge_slices)."""
    kind, source, target = job
    if kind == "convert":
        font = load(need(source))
    else:
        package, weight = source
        font = merge_slices(slice_paths(package, package, weight))
    save_woff2(font, target)
    return target


def sha256(path):
    return hashlib.sha256(path.read_bytes()).hexdigest()


def with_hash(stem, path):
    target = path.with_name(f"{stem}-{sha256(path)[:8]}.woff2")
    path.replace(target)
    return target


def build(out):
    fonts = out / "fonts"
    licenses = fonts / "licenses"
    if fonts.exists():
        shutil.rmtree(fonts)
    licenses.mkdir(parents=True)
    ofl_text = need(MODULES / "@fontsource/gothic-a1/LICENSE").read_text(encoding="utf-8")
    ofl_body = ofl_text[ofl_text.index("SIL OPEN FONT LICENSE") :]
    families = []

    # Interface font: the variable font and its 92 slices (the slices go through the style sheet).
    pretendard = MODULES / "pretendard/dist/web/variable"
    shutil.copyfile(need(pretendard / "woff2/PretendardVariable.woff2"), fonts / "PretendardVariable.woff2")
    css = need(pretendard / "pretendardvariable-dynamic-subset.css").read_text(encoding="utf-8")
    notice = re.search(r"/\*\s*(Copyright.*?)\*/", css, re.S)
    if not notice:
        fail("the interface font's style sheet lost its licence notice")
    pretendard_header = notice.group(1).split("This Font Software")[0].strip()
    (licenses / "OFL-pretendard.txt").write_text(
        pretendard_header + "\n\nThis Font Software is licensed under the SIL Open Font License, Version 1.1.\n"
        "This license is copied below, and is also available with a FAQ at:\nhttp://scripts.sil.org/OFL\n\n\n"
        "-----------------------------------------------------------\n" + ofl_body,
        encoding="utf-8",
    )
    families.append(("Pretendard", [("PretendardVariable.woff2", 45, 920)], "OFL-pretendard.txt"))

    # The slow part, converting and joining whole faces, runs one face per process.
    jobs = [
        ("convert", NANUM / "NanumMyeongjo.ttf", fonts / "NanumMyeongjo-Regular.woff2"),
        ("convert", NANUM / "NanumMyeongjoBold.ttf", fonts / "NanumMyeongjo-Bold.woff2"),
    ]
    sliced = (
        ("ibm-plex-sans-kr", "IBM Plex Sans KR", "IBMPlexSansKR", ((400, "Regular"), (700, "Bold")), "OFL-ibm-plex.txt"),
        ("gothic-a1", "Gothic A1", "GothicA1", ((500, "Medium-ko"), (800, "ExtraBold-ko")), "OFL-gothic-a1.txt"),
    )
    for package, _family, stem, weights, _license in sliced:
        for weight, style in weights:
            jobs.append(("merge", (package, weight), fonts / f"{stem}-{style}.woff2"))
    with ProcessPoolExecutor(max_workers=min(len(jobs), os.cpu_count() or 1)) as pool:
        made = list(pool.map(make_face, jobs))

    nanum_copyright = need(Path("/usr/share/doc/fonts-nanum/copyright")).read_text(encoding="utf-8")
    holder = re.search(r"Copyright:\s*(.+)", nanum_copyright)
    (licenses / "OFL-nanum-myeongjo.txt").write_text(
        (holder.group(1).strip() if holder else "Copyright (c) NHN Corporation") +
        "\n\nThis Font Software is licensed under the SIL Open Font License, Version 1.1.\n\n"
        "-----------------------------------------------------------\n" + ofl_body,
        encoding="utf-8",
    )
    families.append(("Nanum Myeongjo", [(made[0].name, 400, 400), (made[1].name, 700, 700)], "OFL-nanum-myeongjo.txt"))

    # IBM Plex Sans KR and Gothic A1 carry the first digits of their SHA-256 in their names.
    index = 2
    for package, family, stem, weights, license_name in sliced:
        files = []
        for weight, style in weights:
            files.append((with_hash(f"{stem}-{style}", made[index]).name, weight, weight))
            index += 1
        shutil.copyfile(need(MODULES / "@fontsource" / package / "LICENSE"), licenses / license_name)
        families.append((family, files, license_name))

    # Symbols: a subset of DejaVu Sans, renamed as its licence asks of modified copies.
    options = subset.Options()
    options.name_IDs = []
    options.layout_features = []
    options.notdef_outline = True
    options.recalc_timestamp = False
    symbols = load(need(DEJAVU))
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=[ord(c) for c in SYMBOLS])
    subsetter.subset(symbols)
    name = symbols["name"]
    for name_id, value in ((1, "HwpSymbols"), (2, "Regular"), (3, "HwpSymbols-Regular"),
                           (4, "HwpSymbols"), (6, "HwpSymbols-Regular")):
        name.setName(value, name_id, 3, 1, 0x409)
    save_woff2(symbols, fonts / "HwpSymbols.woff2")
    (licenses / "LICENSE-dejavu.txt").write_text(
        "HwpSymbols.woff2 is a subset of DejaVu Sans, renamed.\n\n" + need(DEJAVU_COPYRIGHT).read_text(encoding="utf-8"),
        encoding="utf-8",
    )
    families.append(("HwpSymbols", [("HwpSymbols.woff2", 400, 400)], "LICENSE-dejavu.txt"))
    return families


def write_table(out, families, table_path):
    fonts = out / "fonts"
    entries = []
    for family, files, license_name in families:
        entries.append({
            "family": family,
            "files": [{"file": f, "weight": {"min": lo, "max": hi}, "sha256": sha256(fonts / f)}
                      for f, lo, hi in files],
            "license": f"licenses/{license_name}",
        })
    body = json.dumps(entries, indent=2, ensure_ascii=False)
    text = (
        "// Written by scripts/make-fonts.py from the font files it builds; do not edit by hand.\n"
        "import type { FontFamilyEntry } from './font-types';\n\n"
        f"export const fontTable: readonly FontFamilyEntry[] = {body};\n"
    )
    if not table_path.exists() or table_path.read_text(encoding="utf-8") != text:
        table_path.write_text(text, encoding="utf-8")


def inputs_digest(out):
    """Digest of everything the fonts are made from, to skip the slow rebuild when unchanged."""
    digest = hashlib.sha256(Path(__file__).read_bytes())
    sources = [NANUM / "NanumMyeongjo.ttf", NANUM / "NanumMyeongjoBold.ttf", DEJAVU,
               MODULES / "pretendard/package.json", MODULES / "@fontsource/gothic-a1/package.json",
               MODULES / "@fontsource/ibm-plex-sans-kr/package.json"]
    for source in sources:
        digest.update(f"{source}:{need(source).stat().st_size}:{sha256(source)}\n".encode())
    digest.update(str(out.resolve()).encode())
    return digest.hexdigest()


def main():
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else PAGE / "generated/public"
    table = PAGE / "src/fonts/font-table.ts"
    stamp = out.parent / (out.name + ".fonts-stamp")
    digest = inputs_digest(out)
    if stamp.exists() and stamp.read_text() == digest and table.exists() and (out / "fonts").is_dir():
        return
    families = build(out)
    write_table(out, families, table)
    stamp.write_text(digest)


if __name__ == "__main__":
    main()
