214
2%&0HP(#@`ZnS4’`00`8x,D9GaˆRmƒl‰;†”7!€QdU-‚ †;A€H