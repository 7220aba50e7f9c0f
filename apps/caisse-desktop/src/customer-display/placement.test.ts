import { describe, expect, it } from "vitest";
import {
  chooseDisplayMonitor,
  monitorLabel,
  sortMonitors,
  windowedBounds,
  type MonitorInfo,
  type NamedRect,
} from "./placement";

const mon = (name: string | null, x: number, y: number, width: number, height: number, scaleFactor = 1) => ({
  name,
  x,
  y,
  width,
  height,
  scaleFactor,
});

// Listed out of order on purpose: numbers follow x, then y.
const left = mon("HDMI-1", 0, 0, 1920, 1080);
const right = mon("DP-1", 1920, 0, 1280, 1024);
const third = mon("DP-2", 3200, 0, 1024, 768);
const two = sortMonitors([right, left]);
const three = sortMonitors([third, left, right]);
const till = { x: 0, y: 0, width: 1920, height: 1080 };

describe("choosing the customer's monitor", () => {
  it("numbers monitors left to right, then top to bottom", () => {
    const stacked = sortMonitors([mon("B", 0, 1080, 800, 600), right, mon("A", 0, 0, 800, 600)]);
    expect(stacked.map((m) => [m.name, m.number])).toEqual([
      ["A", 1],
      ["B", 2],
      ["DP-1", 3],
    ]);
  });

  const generic = "\\\\.\\DISPLAY2";
  const cases: [string, NamedRect | null, MonitorInfo[], string | null][] = [
    ["one monitor: none", null, sortMonitors([left]), null],
    ["two monitors, nothing saved: the other one", null, two, "DP-1"],
    ["three monitors, nothing saved: none", null, three, null],
    ["saved name and geometry", { ...right, name: "DP-1" }, three, "DP-1"],
    ["saved geometry under another name", { ...third, name: "old" }, three, "DP-2"],
    ["resolution changed, a proper name borne once", { ...right, width: 1920, height: 1080 }, three, "DP-1"],
    [
      "a generic name matches nothing by name",
      { ...right, name: generic, width: 800 },
      sortMonitors([left, { ...right, name: generic }]),
      null,
    ],
    [
      "a name borne twice matches nothing",
      { name: "Dell", x: 9000, y: 0, width: 10, height: 10 },
      sortMonitors([left, { ...right, name: "Dell" }, { ...third, name: "Dell" }]),
      null,
    ],
    ["the saved monitor is the till's own: never chosen", { ...left }, two, null],
  ];
  it.each(cases)("%s", (_, saved, monitors, expected) => {
    expect(chooseDisplayMonitor(saved, monitors, till)?.name ?? null).toBe(expected);
  });

  it("without knowing the till's monitor, every monitor is a candidate", () => {
    expect(chooseDisplayMonitor(null, two, null)).toBeNull();
    expect(chooseDisplayMonitor({ ...left }, two, null)?.name).toBe("HDMI-1");
  });
});

describe("bounds of the windowed display", () => {
  it("keeps a saved geometry whose top middle is on a monitor, with that monitor's scale", () => {
    const hi = sortMonitors([left, mon("DP-1", 1920, 0, 2560, 1440, 2)]);
    expect(windowedBounds({ x: 1800, y: 100, width: 400, height: 300 }, hi, till)).toEqual({
      x: 1800,
      y: 100,
      width: 400,
      height: 300,
      scaleFactor: 2,
    });
  });

  it("centres a saved size on the till's monitor once its place is gone", () => {
    // Top middle (3500, 110) lay on a monitor now unplugged.
    expect(windowedBounds({ x: 3300, y: 100, width: 400, height: 300 }, two, till)).toEqual({
      x: 760,
      y: 390,
      width: 400,
      height: 300,
      scaleFactor: 1,
    });
    // A point exactly on the right edge is outside (edges exclusive).
    expect(windowedBounds({ x: 3000, y: 0, width: 400, height: 300 }, two, till)?.x).toBe(760);
  });

  it("opens 1024×768 logical, centred on the other monitor, clamped to it", () => {
    const hi = sortMonitors([left, mon("DP-1", 1920, 0, 1600, 1200, 2)]);
    expect(windowedBounds(null, hi, till)).toEqual({ x: 1920, y: 0, width: 1600, height: 1200, scaleFactor: 2 });
    expect(windowedBounds(null, sortMonitors([left]), till)).toEqual({
      x: 448,
      y: 156,
      width: 1024,
      height: 768,
      scaleFactor: 1,
    });
    expect(windowedBounds(null, [], till)).toBeNull();
  });
});

describe("monitor labels", () => {
  const t = (key: string, o: Record<string, unknown> = {}) => `${key}|${JSON.stringify(o)}`;
  it("names the till's own monitor, and leaves generic names out", () => {
    const [a, b] = sortMonitors([left, { ...right, name: "\\\\.\\DISPLAY7" }]);
    expect(monitorLabel(a, till, t)).toBe(
      'displaySettings.monitor_caption|{"number":1,"width":1920,"height":1080,"name":"displaySettings.this_till|{}"}',
    );
    expect(monitorLabel(b, till, t)).toBe('displaySettings.monitor_caption_unnamed|{"number":2,"width":1280,"height":1024}');
  });
});
