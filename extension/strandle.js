// Talks to Strandle through the native-messaging host, and shows on the
// toolbar button whether it is reachable: no badge while it is, a "!" and
// the reason in the button's title while it is not.
const api = globalThis.browser ?? globalThis.chrome;
const HOST = "org.strandle.companion";

function show(status) {
  api.action.setBadgeText({ text: status.reachable ? "" : "!" });
  api.action.setBadgeBackgroundColor({ color: "#c62828" });
  api.action.setTitle({ title: `Strandle companion: ${status.message}` });
  return status;
}

// The host missing or failing is Strandle being out of reach too.
function unreachable(error) {
  return show({
    reachable: false,
    message: `the companion program strandle-companion did not answer (${error?.message ?? error})`,
  });
}

// {reachable, message} as the host answers a ping.
export async function askStatus() {
  try {
    const answer = await api.runtime.sendNativeMessage(HOST, { type: "ping" });
    if (answer?.type !== "status")
      return unreachable("an unexpected answer");
    const reachable = answer.reachable === true;
    const message = typeof answer.message === "string" && answer.message !== ""
      ? answer.message
      : (reachable ? "Strandle is running" : "Strandle is not running");
    return show({ reachable, message });
  } catch (error) {
    return unreachable(error);
  }
}

// Sends one media message; a refusal may mean Strandle has gone, so the
// button is brought up to date then.
export async function sendToStrandle(message) {
  try {
    const answer = await api.runtime.sendNativeMessage(HOST, message);
    if (answer?.type !== "accepted")
      await askStatus();
  } catch (error) {
    unreachable(error);
  }
}
