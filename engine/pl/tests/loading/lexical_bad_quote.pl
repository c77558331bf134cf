quote_before(1).
quote_bad(a,
          'abc).
quote_after(2).
