// Polls `fn` until it answers something truthy, and answers that; past
// `timeout` ms it fails naming `what` it waited for.
export async function waitUntil(fn, what, timeout = 15000) {
  const end = Date.now() + timeout;
  for (;;) {
    const v = await fn();
    if (v) return v;
    if (Date.now() > end) throw new Error(`timed out after ${timeout} ms waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 20));
  }
}
