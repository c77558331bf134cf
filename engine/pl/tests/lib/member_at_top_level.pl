% At the top level, member/2 on the last element of a list answers without asking for more:
% the line after the query is the next query, not a reply.
