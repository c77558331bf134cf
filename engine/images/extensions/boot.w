214
2%&0HP(#@`ZnS4’"c4$0&8Z#)&IZ,sX“:F™}&€Qf/8†™zX.C4“f1t!.$!hWcr‚:g1 S-p˜4