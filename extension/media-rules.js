// Which of the browser's responses are media Strandle may offer, and what is
// sent about them. Everything here reads what a web site chose (addresses,
// content types, headers), so nothing is trusted beyond its shape.

// The markers Strandle's own detector looks for in a request's address, and
// the endings of a page's own resources that it never offers: the browser
// must offer what the wire would.
export const MEDIA_MARKERS = [
  ".flv", ".f4v", ".mp3", ".mp4", ".wmv", ".wma", ".avi",
  ".mpg", ".m4v", ".asf", ".rmvb", ".rm", ".iflv", "videoplayback?",
];
export const RESOURCE_ENDINGS = [".js", "css", "vbs", "jpg", "gif", "png", "bmp", "swf", "tml"];

// Manifests of streams cut into segments: HLS playlists and DASH descriptions.
const STREAM_TYPES = [
  "application/vnd.apple.mpegurl", "application/x-mpegurl",
  "audio/mpegurl", "audio/x-mpegurl", "application/dash+xml",
];
const STREAM_ENDINGS = [".m3u8", ".mpd"];

// The segments a stream's player fetches one by one: parts, not files.
const SEGMENT_TYPES = ["video/mp2t", "video/iso.segment"];
const SEGMENT_ENDINGS = [".ts", ".m4s"];

// Requests for a whole file: a player element, a page or frame opened on
// the file, a plug-in, the browser's own. A page's scripts fetch the pieces
// of what their player assembles itself; of those, only a manifest is whole.
const WHOLE_FILE_REQUESTS = ["media", "main_frame", "sub_frame", "object", "other"];

// What one tab remembers at most, so that a page that never ends cannot
// grow the memory without bound.
const ADDRESSES_PER_TAB = 500;

function parse(url) {
  try {
    const parsed = new URL(url);
    return parsed.protocol === "http:" || parsed.protocol === "https:" ? parsed : null;
  } catch {
    return null;
  }
}

// The media type alone: "Video/MP4; codecs=..." is "video/mp4".
export function mediaType(contentType) {
  return String(contentType ?? "").split(";")[0].trim().toLowerCase();
}

function endsWithAny(text, endings) {
  return endings.some((ending) => text.endsWith(ending));
}

// The detector's rule on an address: a page resource is never media; a
// marker anywhere in the address (host, path or query) makes it media.
export function hasMediaMarker(url) {
  const parsed = parse(url);
  if (!parsed)
    return false;
  const target = (parsed.pathname + parsed.search).toLowerCase();
  if (endsWithAny(target, RESOURCE_ENDINGS))
    return false;
  const address = parsed.href.toLowerCase();
  return MEDIA_MARKERS.some((marker) => address.includes(marker))
    || (address.includes("get_video?") && address.includes("youtube"))
    || address.includes("getflv");
}

// "stream" for a manifest, "file" for a media file, null for anything else.
// response: {url, type (the browser's resource type), statusCode, contentType}.
export function classify(response) {
  const parsed = parse(response.url);
  if (!parsed || !(response.statusCode >= 200 && response.statusCode < 300))
    return null;
  const type = mediaType(response.contentType);
  const path = parsed.pathname.toLowerCase();
  if (STREAM_TYPES.includes(type) || endsWithAny(path, STREAM_ENDINGS))
    return "stream";
  if (!WHOLE_FILE_REQUESTS.includes(response.type))
    return null;
  if (SEGMENT_TYPES.includes(type) || endsWithAny(path, SEGMENT_ENDINGS))
    return null;
  if (type.startsWith("video/") || type.startsWith("audio/") || hasMediaMarker(response.url))
    return "file";
  return null;
}

// The request headers a fetch of the same address needs, from the list the
// browser sent ({name, value} pairs). The Cookie only when the user allowed it.
export function headersFor(requestHeaders, allowCookie) {
  const picked = {};
  for (const header of requestHeaders ?? []) {
    const name = String(header.name ?? "").toLowerCase();
    const value = header.value;
    if (typeof value !== "string" || value === "")
      continue;
    if (name === "referer")
      picked.referer = value;
    else if (name === "user-agent")
      picked.userAgent = value;
    else if (name === "cookie" && allowCookie)
      picked.cookie = value;
  }
  return picked;
}

// The message to Strandle about one response: the address as the browser
// fetched it (without a fragment, which no server sees), its content type
// when the server named one, and the headers picked.
export function mediaMessage(url, contentType, headers) {
  const message = { type: "media", url: withoutFragment(url) };
  if (contentType)
    message.contentType = String(contentType);
  return Object.assign(message, headers);
}

function withoutFragment(url) {
  const parsed = parse(url);
  if (!parsed)
    return url;
  parsed.hash = "";
  return parsed.href;
}

// The folder of a manifest: its variants and segments usually lie beneath.
function folderOf(parsed) {
  return parsed.origin + parsed.pathname.slice(0, parsed.pathname.lastIndexOf("/") + 1);
}

// What each tab has sent since its page was opened: the browser asks for
// one video many times (Range requests as it plays), and a stream's player
// fetches its variant playlists and segments after the manifest. The page's
// next navigation starts the tab afresh.
export class TabMemory {
  #tabs = new Map();

  forget(tabId) {
    this.#tabs.delete(tabId);
  }

  // True when the address was sent from this tab already, or lies under
  // the folder of a manifest it sent: then it is part of that stream.
  isKnown(tabId, url) {
    const parsed = parse(url);
    const tab = this.#tabs.get(tabId);
    if (!parsed || !tab)
      return false;
    const address = withoutFragment(url);
    return tab.addresses.has(address) || tab.streamFolders.some((folder) => address.startsWith(folder));
  }

  remember(tabId, url, kind) {
    const parsed = parse(url);
    if (!parsed)
      return;
    let tab = this.#tabs.get(tabId);
    if (!tab) {
      tab = { addresses: new Set(), streamFolders: [] };
      this.#tabs.set(tabId, tab);
    }
    if (tab.addresses.size >= ADDRESSES_PER_TAB)
      tab.addresses.delete(tab.addresses.values().next().value);
    tab.addresses.add(withoutFragment(url));
    if (kind === "stream" && tab.streamFolders.length < ADDRESSES_PER_TAB)
      tab.streamFolders.push(folderOf(parsed));
  }
}
