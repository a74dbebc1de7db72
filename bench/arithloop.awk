# The reference for arithloop: the same prompts, echo and result lines, one pass a line.
NR == 1 { printf "How much you use this calculator :"; next }
{
    printf "Please enter your first number....Please enter your second number....Please enter your operator..please wait.......%d%s%d=", $1, $3, $2
    if ($3 == "+") r = $1 + $2
    else if ($3 == "-") r = $1 - $2
    else if ($3 == "*") r = $1 * $2
    else if ($3 == "/") r = int($1 / $2)
    else r = $1 % $2
    printf "%d\n", r
}
