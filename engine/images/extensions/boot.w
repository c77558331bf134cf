214
2%&0HP(#@`ZnS4í"cD$0&8Z#)&IêZ,sXì:Fô}&ÄQf/8ÜôzX.C4ìf1tY'&A"38R1xRkò@î<íhé0.S\É:ÜLâ E1dRjêòä0%x^%,ÉTwBâAnfcê=?E@s..uï@aKEYNyuu<uBÅö^#rT|)(Aò\V(4u&0&I~äccHìVåõPQ,4ú?;çãbê|x ÉZéôNí,Wn-Vê:Çî}tt>% 