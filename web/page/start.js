// Run before the page's other modules (index.html): the opening program's module is
// fetched and compiled while they load.
import { loadEarly } from "./loader.js";
import { opening } from "./programs.js";

loadEarly(opening[0]);
