// The seven programs, and the one the page opens with: the one its address names after
// "#", or the first.
export const PROGRAMS = [
  ["gradepoint", "Shows the QUARVEL grading scale and works out a weighted CGPA of four theory and two lab courses (type 4 and 2, then six grade points)."],
  ["arithloop", "A calculator for a chosen number of passes: two integers and an operator, + - * / or %."],
  ["durasplit", "Splits a number of days into years of 365 days, months of 30 days and days."],
  ["factorlist", "Lists every positive divisor of each of a chosen number of integers."],
  ["signtest", "Tells whether an integer is zero, negative or positive."],
  ["lettertri", "Prints a triangle of S and Z rows for an even number; refuses odd ones."],
  ["sqrtloop", "Writes the square root of each of a chosen number of integers."],
];

export const opening = PROGRAMS.find(([name]) => `#${name}` === globalThis.location?.hash) ?? PROGRAMS[0];
