// A loopback "tablet" for the host's LAN display server: plain requests and
// the /events stream, with the Host header a tablet on the LAN sends.
import { request } from "node:http";

export function lanRequest(port, method, path, { headers = {}, body } = {}) {
  return new Promise((resolve, reject) => {
    const req = request({ host: "127.0.0.1", port, method, path, headers: { host: `127.0.0.1:${port}`, ...headers } }, (res) => {
      let data = "";
      res.setEncoding("utf8");
      res.on("data", (d) => (data += d));
      res.on("end", () => resolve({ status: res.statusCode, headers: res.headers, body: data }));
    });
    req.on("error", reject);
    req.end(body);
  });
}

// Opens /events and collects what arrives until closed; `ended` once the
// server has ended it, `frames()` the data frames so far.
export function openEvents(port, key, client) {
  return new Promise((resolve, reject) => {
    const req = request({ host: "127.0.0.1", port, path: `/events?k=${key}&c=${client}`, headers: { host: `127.0.0.1:${port}` } }, (res) => {
      const stream = {
        status: res.statusCode,
        text: "",
        ended: false,
        close: () => req.destroy(),
        frames: () =>
          stream.text
            .split("\n\n")
            .filter((chunk) => chunk.startsWith("data:"))
            .map((chunk) => JSON.parse(chunk.slice("data:".length))),
      };
      res.setEncoding("utf8");
      res.on("data", (d) => (stream.text += d));
      res.on("end", () => (stream.ended = true));
      res.on("close", () => (stream.ended = true));
      res.on("error", () => undefined);
      resolve(stream);
    });
    req.on("error", reject);
    req.end();
  });
}
