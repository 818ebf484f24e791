// Watches the browser's requests and tells Strandle about each media file or
// stream manifest a page fetches, through the native-messaging host
// strandle-companion. Keeps the headers of a request only until its
// response has started.
import { classify, headersFor, mediaMessage, TabMemory } from "./media-rules.js";
import { askStatus, sendToStrandle } from "./strandle.js";

const api = globalThis.browser ?? globalThis.chrome;
const WEB = { urls: ["http://*/*", "https://*/*"] };

const sentHeaders = new Map();
const tabs = new TabMemory();

// Chromium hands out the Referer and the Cookie only to listeners that ask
// for "extraHeaders"; Firefox has no such option and gives them always.
const headerOptions = ["requestHeaders"];
if (api.webRequest.OnSendHeadersOptions?.EXTRA_HEADERS)
  headerOptions.push("extraHeaders");

function responseHeader(headers, name) {
  return (headers ?? []).find((header) => header.name.toLowerCase() === name)?.value;
}

async function cookieAllowed() {
  const { sendCookie } = await api.storage.local.get({ sendCookie: false });
  return sendCookie === true;
}

async function onResponseStarted(details) {
  const requestHeaders = sentHeaders.get(details.requestId);
  sentHeaders.delete(details.requestId);
  const contentType = responseHeader(details.responseHeaders, "content-type");
  const kind = classify({ url: details.url, type: details.type, statusCode: details.statusCode, contentType });
  if (!kind || tabs.isKnown(details.tabId, details.url))
    return;
  tabs.remember(details.tabId, details.url, kind);
  const headers = headersFor(requestHeaders, await cookieAllowed());
  await sendToStrandle(mediaMessage(details.url, contentType, headers));
}

api.webRequest.onSendHeaders.addListener((details) => {
  if (details.type === "main_frame")
    tabs.forget(details.tabId);
  sentHeaders.set(details.requestId, details.requestHeaders);
}, WEB, headerOptions);
api.webRequest.onResponseStarted.addListener(onResponseStarted, WEB, ["responseHeaders"]);
// A request that ends without a response (refused, cancelled, redirected
// elsewhere) takes its headers with it.
api.webRequest.onErrorOccurred.addListener((details) => sentHeaders.delete(details.requestId), WEB);
api.webRequest.onBeforeRedirect.addListener((details) => sentHeaders.delete(details.requestId), WEB);
api.tabs.onRemoved.addListener((tabId) => tabs.forget(tabId));

// The popup asks whether Strandle is reachable.
api.runtime.onMessage.addListener((message, sender, reply) => {
  if (sender.id !== api.runtime.id || message?.type !== "status")
    return false;
  askStatus().then(reply);
  return true;
});
api.runtime.onStartup.addListener(askStatus);
api.runtime.onInstalled.addListener(askStatus);
