// The desktop host against the stand-ins for one test file: the stand-ins
// and a driver whose hosts use them, started in `before`, ended in `after`;
// with `reset`, the stand-ins go back to their first state before each test.
// The stand-ins take fixed ports: the file runs in a private network namespace.
import { before, after, beforeEach } from "node:test";
import { startDriver } from "../webdriver.mjs";
import { startStandIns } from "./stand-ins.mjs";

export function hostSuite({ reset = true } = {}) {
  const suite = { standIns: null, driver: null };
  before(async () => {
    suite.standIns = await startStandIns();
    suite.driver = await startDriver(suite.standIns.hostEnv());
  });
  after(async () => {
    await suite.driver?.stop();
    await suite.standIns?.close();
  });
  if (reset) {
    beforeEach(async () => {
      await suite.standIns.reset();
    });
  }
  return suite;
}
