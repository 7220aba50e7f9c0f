// A receipt printer on loopback for the end-to-end tests: a TCP server that
// keeps the bytes of each connection, as a raw printer on port 9100 takes them.
import { createServer } from "node:net";

export async function startPrinterSink({ port = 0, host = "127.0.0.1" } = {}) {
  const jobs = [];
  const waiters = [];
  let connections = 0;
  const sockets = new Set();
  const server = createServer((socket) => {
    connections += 1;
    sockets.add(socket);
    const chunks = [];
    socket.on("data", (chunk) => chunks.push(chunk));
    socket.on("error", () => undefined);
    socket.on("close", () => {
      sockets.delete(socket);
      jobs.push(Buffer.concat(chunks));
      for (const w of waiters.splice(0)) w();
    });
  });
  await new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(port, host, resolve);
  });
  return {
    port: server.address().port,
    /** Connections taken so far, finished or not. */
    connections: () => connections,
    jobs,
    /** The bytes of the next finished job after the `seen` first ones. */
    async job(seen = jobs.length, { timeout = 15000 } = {}) {
      const end = Date.now() + timeout;
      while (jobs.length <= seen) {
        if (Date.now() > end) throw new Error(`the printer sink got no job in ${timeout} ms`);
        await new Promise((resolve) => {
          waiters.push(resolve);
          setTimeout(resolve, 200);
        });
      }
      return jobs[seen];
    },
    async close() {
      for (const s of sockets) s.destroy();
      await new Promise((resolve) => server.close(resolve));
    },
  };
}
