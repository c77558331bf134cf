% A query over a small database: pairs of regions whose population densities (people per
% square kilometre, as integers) differ by less than five per cent.

bench(N) :- query_repeat(N), query_answer(Pairs), query_write(Pairs).

% Runs the work n times, keeping nothing: a failure-driven loop, so that no system needs
% last-call optimisation to repeat it many times.
query_repeat(N) :- query_count(1, N), \+ \+ query_answer(_), fail.
query_repeat(_).

query_count(I, N) :- I =< N.
query_count(I, N) :- I < N, J is I + 1, query_count(J, N).

query_answer(Pairs) :- findall(P, query(P), Pairs).

query_write([]).
query_write([P|Ps]) :- write(P), nl, query_write(Ps).

query(close(R1, D1, R2, D2)) :-
    query_density(R1, D1),
    query_density(R2, D2),
    D1 > D2,
    T1 is 20 * D1,
    T2 is 21 * D2,
    T1 < T2.

query_density(R, D) :- region(R, People, Area), D is (People * 100) // Area.

% region(Name, People in thousands, Area in square kilometres)
region(aldmoor, 18400, 94000).
region(brakefell, 5200, 31000).
region(corrin, 61000, 118000).
region(dunhollow, 2300, 47000).
region(eastmere, 9100, 44500).
region(farrowby, 36000, 71000).
region(glenwick, 740, 15500).
region(harrowgate, 12800, 30200).
region(islay_moss, 4400, 88000).
region(juniper_vale, 27500, 53900).
region(kestrel_downs, 8800, 20100).
region(larkspur, 1500, 29800).
region(marrowfield, 44100, 212000).
region(northwold, 3300, 16200).
region(oakhaven, 71000, 139500).
region(pennick, 6050, 29100).
region(quarry_end, 950, 4480).
region(rowanshire, 15700, 74100).
region(saltcombe, 2900, 60500).
region(thornbury, 52000, 254000).
