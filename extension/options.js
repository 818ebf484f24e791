// The one option: whether the Cookie header goes to Strandle (off unless
// the user turns it on).
const api = globalThis.browser ?? globalThis.chrome;
const sendCookie = document.getElementById("sendCookie");
const saved = document.getElementById("saved");

sendCookie.addEventListener("change", async () => {
  await api.storage.local.set({ sendCookie: sendCookie.checked });
  saved.textContent = sendCookie.checked ? "Cookies will be sent." : "Cookies will not be sent.";
});

const stored = await api.storage.local.get({ sendCookie: false });
sendCookie.checked = stored.sendCookie === true;
sendCookie.disabled = false;
