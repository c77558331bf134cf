% datime(-Datime): the local date and time as datime(Year, Month, Day, Hour, Minute, Second).
datime(D) :-
    '$system_datime'(Y, Mo, Da, H, Mi, S),
    D = datime(Y, Mo, Da, H, Mi, S).
