// Shows whether Strandle is reachable, as the background asks the host.
const api = globalThis.browser ?? globalThis.chrome;
const status = document.getElementById("status");

document.getElementById("options").addEventListener("click", (event) => {
  event.preventDefault();
  api.runtime.openOptionsPage();
});

const answer = await api.runtime.sendMessage({ type: "status" });
status.textContent = answer.reachable ? `Strandle is reachable: ${answer.message}` : `Strandle is not reachable: ${answer.message}`;
status.className = answer.reachable ? "reachable" : "unreachable";
