// What a run ends with when the user stops it: in its program, or while its module loads.
export class Stopped extends Error {
  constructor() {
    super("stopped");
  }
}
