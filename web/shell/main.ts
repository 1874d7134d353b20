// The page's entry. The views that will mount in #root reach the host only
// through the bridge, so the entry carries it and exports it for them; no
// page-global besides the host's own is defined.
import "./style.css";

export { invokeHost, registerCallback } from "./bridge";
