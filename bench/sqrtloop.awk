# The reference for sqrtloop: the same greeting, prompts and roots, one number a line.
NR == 1 { printf "ASSALAMUALIKUM Wellcome to my programming world...ZEMBRIL\nHow much you calculate mathmatical root finding"; next }
{ printf "Please enter your number...your expectant root is :%.6g\nCongratulation by", sqrt($1) }
