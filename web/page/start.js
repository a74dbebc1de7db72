// Run as soon as it is in (index.html), and in any case before the rest of the page, which
// imports it: the opening program's module is fetched and compiled, and the worker asked
// whether a new version waits, while the rest loads.
import { loadEarly } from "./loader.js";
import { opening } from "./programs.js";
import { lookUpVersions } from "./versions.js";

loadEarly(opening[0]);
lookUpVersions();
