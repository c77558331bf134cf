% The top level answers a query whose values have cycles: the values are written to a limited
% depth and a line before them says so.
