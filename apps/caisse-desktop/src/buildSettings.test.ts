import { afterEach, describe, expect, it, vi } from "vitest";
import { apiBaseUrl, buildSettingsFrom, releaseChannel, releaseChannelFrom } from "./buildSettings";

describe("build settings", () => {
  afterEach(() => {
    vi.unstubAllEnvs();
  });

  it.each([
    [undefined, "dev"],
    ["", "dev"],
    ["dev", "dev"],
    ["staging", "staging"],
    ["production", "production"],
  ])("release channel %j is %s", (value, channel) => {
    expect(releaseChannelFrom(value)).toBe(channel);
  });

  it.each(["beta", "Production", " production"])("refuses the release channel %j, naming it and the accepted ones", (value) => {
    expect(() => releaseChannelFrom(value)).toThrow(
      `build settings: release channel ${JSON.stringify(value)} is not one of "dev", "staging", "production"`,
    );
  });

  it("reads the build's variables, with defaults for the missing ones", () => {
    expect(
      buildSettingsFrom({
        VITE_API_BASE_URL: "https://api.shop.test/v1/",
        VITE_RELEASE_CHANNEL: "staging",
        VITE_BUILD_ID: " 3f2a9c1 ",
      }),
    ).toEqual({
      apiBaseUrl: "https://api.shop.test/v1",
      releasesBase: "https://releases.pelzo.example/caisse",
      releaseChannel: "staging",
      buildId: "3f2a9c1",
    });
    expect(buildSettingsFrom({}).buildId).toBeNull();
  });

  it("a bad channel in the build breaks the channel only", () => {
    vi.stubEnv("VITE_RELEASE_CHANNEL", "nightly");
    vi.stubEnv("VITE_API_BASE_URL", "http://127.0.0.1:4000");
    expect(() => releaseChannel()).toThrow(/"nightly"/);
    expect(apiBaseUrl()).toBe("http://127.0.0.1:4000");
  });
});
