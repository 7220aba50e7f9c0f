import { shellBridge } from "./shell";

// Sends a native command or a bridge operation ("<bridge>.<operation>") to the
// host. Rejects with the host's error text; outside the host it always rejects.
export function invoke<T = unknown>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  const bridge = shellBridge();
  if (!bridge) return Promise.reject(new Error(`${command}: not running inside the application`));
  try {
    return bridge.invoke(command, args) as Promise<T>;
  } catch (e) {
    return Promise.reject(e);
  }
}

// Listens to host events sent to this window; resolves with the function that
// stops listening.
export function listen<T = unknown>(event: string, handler: (payload: T) => void): Promise<() => void> {
  const bridge = shellBridge();
  if (!bridge) return Promise.reject(new Error(`${event}: not running inside the application`));
  return bridge.listen(event, handler as (payload: unknown) => void);
}
