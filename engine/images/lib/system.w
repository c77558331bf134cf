214
2%&0HP(#@`ZnS4’"c4$0&1 V(&AbZ-3T…cQ,C)‚x~ cP8‹"fA"B(#<k"€y8UjQ$|;„‘vHi2dw7†1n#c˜‹'„išGiPœw>ˆY^alC(Š<„‘z/"`