% The learning side at work on a small table: the table store loads an ARFF file, nodemetrics
% counts the classes of the examples and scores every test "Attribute = Value" by information
% gain and Gini reduction, as a tree learner does to choose the test at the root.

:- use_plugin(tablestore), use_plugin(nodemetrics).

main(File) :-
    dbms_load_arff_internal(File, Table),
    dbms_get_rows(Table, Rows),
    dbms_get_schema(Table, 1, Schema),
    rows(Table, 0, Rows, Examples),
    append(Attributes, [[Class, 1 | Classes]], Schema),
    length(Attributes, ClassColumn),
    length(Schema, Columns),
    format("The table has ~w columns (~w attributes and the class) and ~w rows, one per example:~n",
           [Columns, ClassColumn, Rows]),
    format("the \"(~w x ~w)\" above. The class is ~w, one of ~w.~n", [Columns, Rows, Class, Classes]),
    class_target(Examples, ClassColumn, Classes, Target),
    register_c_object(std_nominal_es, Target, Node),
    exdistr_statistic_resize(Node, 0, 1),
    count_all(Examples, Target, Node),
    exdistr_statistic_to_prolog(Node, 0, 0, Counts),
    format("class counts at the root: ~w~n~n", [Counts]),
    set_heur_total(Rows),
    register_c_object(gain_esh, f(2, f([0], [0])), Gain),
    register_c_object(gini_esh, f(2, f([0], [0])), Gini),
    format("~w~t~24|~w~t~34|~w~n", ['test', 'gain', 'gini']),
    findall(Score-Test,
            ( nth0(Column, Attributes, [Name, 1 | Values]),
              score_tests(Examples, Target, Node, Column, Name, Values, Gain, Gini, Score, Test) ),
            Scored),
    keysort(Scored, Sorted), last(Sorted, Best-BestTest),
    format("~nA yes/no attribute's two tests split the examples into the same two groups, so they~n", []),
    format("tie (owner=yes and owner=no, employed=yes and employed=no); of tied tests the last is~n", []),
    format("taken. The numeric attribute debt is not scored here: its tests need a threshold.~n", []),
    format("~nthe best test at the root: ~w (gain ~4f)~n", [BestTest, Best]).

% A heuristic's value is a float, or none when the test is not acceptable.
score_text(S, T) :- number(S), !, format(atom(T), "~4f", [S]).
score_text(S, S).

rows(_, N, N, []) :- !.
rows(Table, I, N, [Row|Rows]) :- dbms_get_tuple(Table, I, Row), J is I + 1, rows(Table, J, N, Rows).

% A nominal target holding each example's class index.
class_target(Examples, Column, Classes, Target) :-
    length(Examples, N),
    register_c_object(stored_nominal_attribute, f(Classes, N), Target),
    forall(nth0(I, Examples, Row),
           ( nth0(Column, Row, C), nth0(K, Classes, C), sna_set_value(Target, I, K) )).

count_all(Examples, Target, Node) :-
    forall(nth0(I, Examples, _),
           ( sa_select_target(Target, I, _), exdistr_statistic_update(Node, 0, 1.0) )).

% Group K of the split statistic counts the examples whose attribute has its K-th value.
score_tests(Examples, Target, Node, Column, Name, Values, Gain, Gini, Score, Name = V) :-
    length(Values, NV), Groups is NV + 1,
    register_c_object(std_nominal_es, Target, Split),
    exdistr_statistic_resize(Split, 0, Groups),
    forall(nth0(I, Examples, Row),
           ( nth0(Column, Row, X), nth1(K, Values, X),
             sa_select_target(Target, I, _), exdistr_statistic_update(Split, K, 1.0) )),
    nth1(K, Values, V),
    exsplit_heuristic_calculate(Gain, Split, Node, K), exsplit_heuristic_get_value(Gain, Score0),
    exsplit_heuristic_calculate(Gini, Split, Node, K), exsplit_heuristic_get_value(Gini, GiniScore),
    score_text(Score0, G), score_text(GiniScore, Gi),
    format("~w~t~24|~w~t~34|~w~n", [Name = V, G, Gi]),
    number(Score0), Score = Score0.

:- initialization((main('examples/data/loans.arff'), halt)).
