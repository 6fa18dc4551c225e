import type { HostBridge } from './host-bridge';
import type { Unlisten } from './page-interface';

/**
 * Subscribes to "native-menu-command". The desktop host has no native menu and never sends it;
 * the subscription keeps the page ready for a host that does. A payload that is not a command
 * name is ignored.
 */
export function listenMenuCommands(
  bridge: HostBridge,
  run: (command: string) => void,
): Promise<Unlisten> {
  return bridge.onMenuCommand((payload) => {
    if (typeof payload === 'string') run(payload);
  });
}
