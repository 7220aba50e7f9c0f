import "./theme/theme.css";
import { bootInterface } from "./boot";

const container = document.getElementById("root");
if (container) void bootInterface(container);
