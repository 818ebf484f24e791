// The browser extension's rules, run by node: which responses are offered,
// what is sent about them, and what a tab's memory leaves out. The module is
// the extension's own file, loaded as it is.
import assert from "node:assert/strict";
import { readFile } from "node:fs/promises";
import { describe, it } from "node:test";

const top = new URL("../../", import.meta.url);
const source = await readFile(new URL("extension/media-rules.js", top), "utf8");
const rules = await import("data:text/javascript," + encodeURIComponent(source));
const { classify, headersFor, mediaMessage, TabMemory } = rules;

// The extension must offer what the detector would: its markers and the
// endings it never offers are read from the detector's source.
describe("the markers", () => {
  it("are the detector's, letter for letter", async () => {
    const detector = await readFile(new URL("src/detect/VideoDetector.cpp", top), "utf8");
    const block = (name) => detector.slice(detector.indexOf(name), detector.indexOf("};", detector.indexOf(name)));
    const strings = (text) => [...text.matchAll(/"([^"]+)"/g)].map((match) => match[1]);
    assert.deepEqual([...rules.MEDIA_MARKERS].sort(), strings(block("mediaMarkers")).sort());
    assert.deepEqual([...rules.RESOURCE_ENDINGS].sort(), strings(block("filterSuffixes")).sort());
  });
});

describe("classify", () => {
  const cases = [
    // [what, url, resource type, status, content type, expected]
    ["an MP4 a player plays in parts", "https://cdn.example/v/clip.mp4", "media", 206, "video/mp4", "file"],
    ["a type with parameters and capitals", "https://cdn.example/v/watch", "media", 200, "Video/MP4; codecs=avc1", "file"],
    ["a song", "https://cdn.example/a/song", "media", 200, "audio/mpeg", "file"],
    ["a file opened as the page", "https://cdn.example/v/clip", "main_frame", 200, "video/webm", "file"],
    ["a marker without a media type", "https://cdn.example/v/clip.FLV?t=1", "media", 200, "application/octet-stream", "file"],
    ["a marker in the query", "https://cdn.example/get?file=a.mp3", "media", 200, "", "file"],
    ["a videoplayback address", "https://cdn.example/videoplayback?id=7", "other", 200, undefined, "file"],
    ["a page resource holding a marker", "https://cdn.example/player.mp4.js", "media", 200, "application/octet-stream", null],
    ["an address ending as a picture", "https://cdn.example/clip.mp4?thumb=x.jpg", "media", 200, "application/octet-stream", null],
    ["an HLS playlist by type", "https://cdn.example/live/index", "xmlhttprequest", 200, "application/vnd.apple.mpegURL", "stream"],
    ["an HLS playlist by ending", "https://cdn.example/hls/STREAM.M3U8", "media", 206, "application/octet-stream", "stream"],
    ["a DASH description by type", "https://cdn.example/dash/manifest", "xmlhttprequest", 200, "application/dash+xml", "stream"],
    ["a DASH description by ending", "https://cdn.example/dash/movie.mpd?token=1", "xmlhttprequest", 200, "text/plain", "stream"],
    ["a playlist named only in the query", "https://cdn.example/play?src=a.m3u8", "main_frame", 200, "text/html", null],
    ["a transport-stream segment", "https://cdn.example/hls/seg1.ts", "media", 200, "video/mp2t", null],
    ["a DASH segment", "https://cdn.example/dash/chunk-1.m4s", "media", 200, "video/mp4", null],
    ["a piece a page's script fetches", "https://cdn.example/v/part.mp4", "xmlhttprequest", 200, "video/mp4", null],
    ["an error page", "https://cdn.example/v/clip.mp4", "media", 404, "video/mp4", null],
    ["a not-modified answer", "https://cdn.example/v/clip.mp4", "media", 304, "video/mp4", null],
    ["no status", "https://cdn.example/v/clip.mp4", "media", undefined, "video/mp4", null],
    ["a blob address", "blob:https://cdn.example/0d1e", "media", 200, "video/mp4", null],
    ["a data address", "data:video/mp4;base64,AAAA", "media", 200, "video/mp4", null],
    ["a local file", "file:///home/user/clip.mp4", "main_frame", 200, "video/mp4", null],
    ["an ftp address", "ftp://cdn.example/clip.mp4", "other", 200, "video/mp4", null],
    ["no address at all", "not an address .mp4", "media", 200, "video/mp4", null],
    ["a web page", "https://cdn.example/watch", "main_frame", 200, "text/html", null],
    ["a picture", "https://cdn.example/logo", "image", 200, "image/png", null],
  ];
  for (const [what, url, type, statusCode, contentType, expected] of cases) {
    it(what, () => assert.equal(classify({ url, type, statusCode, contentType }), expected));
  }
});

describe("headersFor", () => {
  const sent = [
    { name: "Accept", value: "*/*" },
    { name: "REFERER", value: "https://site.example/page" },
    { name: "user-agent", value: "Browser/1.0" },
    { name: "Cookie", value: "session=secret" },
  ];

  it("picks Referer and User-Agent whatever their case, and leaves the Cookie out by default", () => {
    assert.deepEqual(headersFor(sent, false), { referer: "https://site.example/page", userAgent: "Browser/1.0" });
  });

  it("adds the Cookie only when allowed", () => {
    assert.equal(headersFor(sent, true).cookie, "session=secret");
  });

  it("skips empty, missing and non-text values, and survives no list", () => {
    const odd = [{ name: "Referer", value: "" }, { name: "Cookie" }, { name: "User-Agent", value: 7 }, {}];
    assert.deepEqual(headersFor(odd, true), {});
    assert.deepEqual(headersFor(undefined, true), {});
  });
});

describe("mediaMessage", () => {
  it("holds the address without its fragment, the type and the headers", () => {
    const message = mediaMessage("https://cdn.example/v/clip.mp4?a=1#t=30", "video/mp4", { referer: "https://site.example/" });
    assert.deepEqual(JSON.parse(JSON.stringify(message)), {
      type: "media", url: "https://cdn.example/v/clip.mp4?a=1", contentType: "video/mp4", referer: "https://site.example/",
    });
  });

  it("leaves out a content type the server did not name, and holds no Cookie it was not given", () => {
    const message = mediaMessage("https://cdn.example/v/clip.mp4", undefined, headersFor([{ name: "Cookie", value: "x=1" }], false));
    assert.deepEqual(message, { type: "media", url: "https://cdn.example/v/clip.mp4" });
  });
});

describe("TabMemory", () => {
  it("knows a tab's repeats of one address, with or without a fragment, in that tab only", () => {
    const memory = new TabMemory();
    memory.remember(1, "https://cdn.example/v/clip.mp4", "file");
    assert.ok(memory.isKnown(1, "https://cdn.example/v/clip.mp4"));
    assert.ok(memory.isKnown(1, "https://cdn.example/v/clip.mp4#t=5"));
    assert.ok(!memory.isKnown(1, "https://cdn.example/v/other.mp4"));
    assert.ok(!memory.isKnown(2, "https://cdn.example/v/clip.mp4"));
  });

  it("starts a tab afresh when it is forgotten", () => {
    const memory = new TabMemory();
    memory.remember(1, "https://cdn.example/v/clip.mp4", "file");
    memory.forget(1);
    assert.ok(!memory.isKnown(1, "https://cdn.example/v/clip.mp4"));
  });

  it("counts what lies under a sent manifest's folder as part of that stream", () => {
    const memory = new TabMemory();
    memory.remember(1, "https://cdn.example/hls/movie/master.m3u8", "stream");
    assert.ok(memory.isKnown(1, "https://cdn.example/hls/movie/720p/index.m3u8"));
    assert.ok(memory.isKnown(1, "https://cdn.example/hls/movie/seg1.mp4"));
    assert.ok(!memory.isKnown(1, "https://cdn.example/hls/other/master.m3u8"));
    assert.ok(!memory.isKnown(1, "https://other.example/hls/movie/seg1.mp4"));
  });

  it("does not take a host that merely starts with the manifest's host for it", () => {
    const memory = new TabMemory();
    memory.remember(1, "https://cdn.example/index.m3u8", "stream");
    assert.ok(!memory.isKnown(1, "https://cdn.example.evil.test/clip.mp4"));
    assert.ok(!memory.isKnown(1, "https://cdn.example:8443/clip.mp4"));
  });

  it("stays bounded on a page that never ends, forgetting the oldest address first", () => {
    const memory = new TabMemory();
    for (let i = 0; i <= 500; ++i)
      memory.remember(1, `https://cdn.example/v/${i}.mp4`, "file");
    assert.ok(!memory.isKnown(1, "https://cdn.example/v/0.mp4"));
    assert.ok(memory.isKnown(1, "https://cdn.example/v/1.mp4"));
    assert.ok(memory.isKnown(1, "https://cdn.example/v/500.mp4"));
  });

  it("ignores addresses it cannot read", () => {
    const memory = new TabMemory();
    memory.remember(1, "::", "stream");
    assert.ok(!memory.isKnown(1, "::"));
  });
});
