% The compiler's tables: every instruction of the abstract machine by name and number, and
% the built-in predicates that compile to a single instruction.
% Generated from engine/core/opcode_list.inc by tools/opcode_tables: do not edit.

% opcode(InstructionName, Opcode): opcodes 0 to 361 are machine instructions, 362 to 364 exist
% only in compiled-code files (label, switch cases), 365 never occurs in a body.
% Opcodes 366 to 375 are machine instructions added after the file format fixed the others.
opcode(getpvar, 0).
opcode(getpval, 1).
opcode(putpval, 2).
opcode(putpvar, 3).
opcode(getpvalv, 4).
opcode(move_var, 5).
opcode(gettval, 6).
opcode(movreg, 7).
opcode(add_integer, 8).
opcode(idiv_integer, 9).
opcode(modulo_integer, 10).
opcode(integer_sub, 11).
opcode(float_sub, 12).
opcode(add_float, 13).
opcode(add, 14).
opcode(subtr, 15).
opcode(idivision, 16).
opcode(logshiftl, 17).
opcode(logshiftr, 18).
opcode(multiply, 19).
opcode(division, 20).
opcode(maximum, 21).
opcode(c_modulo, 22).
opcode(bit_and, 23).
opcode(bit_or, 24).
opcode(negate, 25).
opcode(min1, 26).
opcode(get_atom, 27).
opcode(put_atom, 28).
opcode(get_atom_test, 29).
opcode(get_structure, 30).
opcode(put_structure, 31).
opcode(get_structure_match, 32).
opcode(set_functor, 33).
opcode(unify_structure, 34).
opcode(set_struct, 35).
opcode(set_float, 36).
opcode(getstrv, 37).
opcode(put_structurev, 38).
opcode(unipvar, 39).
opcode(unipval, 40).
opcode(bldpvar, 41).
opcode(bldpval, 42).
opcode(getpbreg, 43).
opcode(putpbreg, 44).
opcode(allocate, 45).
opcode(getlistv, 46).
opcode(putlistv, 47).
opcode(match_tvar, 48).
opcode(match_pvar, 49).
opcode(unitvar, 50).
opcode(unitval, 51).
opcode(getlist, 52).
opcode(putlist, 53).
opcode(bldtvar, 54).
opcode(bldtval, 55).
opcode(gettbreg, 56).
opcode(puttbreg, 57).
opcode(nop, 58).
opcode(uni_void, 59).
opcode(match_void, 60).
opcode(set_void, 61).
opcode(unify_list, 62).
opcode(unify_list_untagged, 63).
opcode(uni_void_n, 64).
opcode(get_list_untagged, 65).
opcode(get_structure_untagged, 66).
opcode(get_listv_untagged, 67).
opcode(get_structurev_untagged, 68).
opcode(unify_structure_untagged, 69).
opcode(unify_float_untagged, 70).
opcode(build_list, 71).
opcode(call, 72).
opcode(dummy_call, 73).
opcode(debugging_call, 74).
opcode(debugging_execute, 75).
opcode(debugging_deallex, 76).
opcode(deallex, 77).
opcode(execute, 78).
opcode(dyn_execute, 79).
opcode(debug_entry, 80).
opcode(build_atom, 81).
opcode(unify_atom, 82).
opcode(getlist_tvar_tvar, 83).
opcode(getlist_tval_tvar, 84).
opcode(get_int, 85).
opcode(put_int, 86).
opcode(get_int_test, 87).
opcode(get_intv, 88).
opcode(put_intv, 89).
opcode(get_intv_test, 90).
opcode(get_float, 91).
opcode(put_float, 92).
opcode(get_floatv, 93).
opcode(put_floatv, 94).
opcode(get_atomv, 95).
opcode(put_atomv, 96).
opcode(get_atomv_test, 97).
opcode(try, 98).
opcode(retry, 99).
opcode(trust, 100).
opcode(try_me_else, 101).
opcode(gettbreg_try_me_else, 102).
opcode(retry_me_else, 103).
opcode(trymeelse5, 104).
opcode(gettbreg_try_me_else5, 105).
opcode(retrymeelse5, 106).
opcode(trymeelse4, 107).
opcode(gettbreg_try_me_else4, 108).
opcode(retrymeelse4, 109).
opcode(trymeelse3, 110).
opcode(gettbreg_try_me_else3, 111).
opcode(retrymeelse3, 112).
opcode(trymeelse2, 113).
opcode(gettbreg_try_me_else2, 114).
opcode(retrymeelse2, 115).
opcode(trust_me_else, 116).
opcode(trustmeelse5, 117).
opcode(trustmeelse4, 118).
opcode(trustmeelse3, 119).
opcode(trustmeelse2, 120).
opcode(switchonterm, 121).
opcode(switchonlist, 122).
opcode(switchonlist_skip, 123).
opcode(switchonlist_skip_1a, 124).
opcode(switchonbound, 125).
opcode(select_functor1, 126).
opcode(select_functor2, 127).
opcode(select_functor3, 128).
opcode(select_functor4, 129).
opcode(select_functor5, 130).
opcode(trymeorelse, 131).
opcode(retrymeorelse, 132).
opcode(jump, 133).
opcode(test_smaller, 134).
opcode(test_smaller_or_equal, 135).
opcode(test_inequal, 136).
opcode(test_equal, 137).
opcode(test_term_smaller, 138).
opcode(test_term_smaller_or_equal, 139).
opcode(test_term_equal, 140).
opcode(test_term_not_equal, 141).
opcode(test_term_not_unify, 142).
opcode(test_inequal_fail, 143).
opcode(test_smaller_float, 144).
opcode(test_larger_float, 145).
opcode(test_smaller_or_equal_float, 146).
opcode(test_larger_or_equal_float, 147).
opcode(test_equal_float, 148).
opcode(test_inequal_float, 149).
opcode(test_smaller_int, 150).
opcode(test_larger_int, 151).
opcode(test_smaller_or_equal_int, 152).
opcode(test_larger_or_equal_int, 153).
opcode(test_equal_int, 154).
opcode(test_inequal_int, 155).
opcode(test_var, 156).
opcode(fail, 157).
opcode(dealloc_proceed, 158).
opcode(proceed, 159).
opcode(trustmeorelsefail, 160).
opcode(build_int, 161).
opcode(unify_int, 162).
opcode(bld_float, 163).
opcode(ifequal_ias_goto, 164).
opcode(ifequal_float_goto, 165).
opcode(ifequal_list_goto, 166).
opcode(putp2, 167).
opcode(putp3, 168).
opcode(getp2, 169).
opcode(getp3, 170).
opcode(getstr_tvar_tvar, 171).
opcode(uni_tvar_tvar, 172).
opcode(uni_tvar_tval, 173).
opcode(uni_tval_tvar, 174).
opcode(uni_tval_tval, 175).
opcode(check_free_heap_head, 176).
opcode(check_free_heap_body, 177).
opcode(flock_start, 178).
opcode(flock_fill, 179).
opcode(flock_try, 180).
opcode(flock_retry, 181).
opcode(flock_success, 182).
opcode(adpack_start, 183).
opcode(adpack_init, 184).
opcode(adpack_init_activate, 185).
opcode(adpack_fill, 186).
opcode(adpack_try, 187).
opcode(adpack_retry, 188).
opcode(adpack_success, 189).
opcode(adpack_activate, 190).
opcode(adpack_activate_range, 191).
opcode(adpack_deactivate, 192).
opcode(active_yvar, 193).
opcode(active_xvar, 194).
opcode(c_call, 195).
opcode(predicatehead, 196).
opcode(rest_active_yvars, 197).
opcode(error_message, 198).
opcode(qmc_switch, 199).
opcode(qmc_continueconj, 200).
opcode(qmc_continuedisj, 201).
opcode(cf_call, 202).
opcode(cf_call_2, 203).
opcode(cf_call_4, 204).
opcode(cf_call_atom, 205).
opcode(cf_deallex, 206).
opcode(cf_deallex_2, 207).
opcode(cf_deallex_4, 208).
opcode(cf_deallex_atom, 209).
opcode(cf_unifyhead, 210).
opcode(cf_putarg, 211).
opcode(cf_putargs1, 212).
opcode(cf_putargs2, 213).
opcode(cf_test_term_not_unify, 214).
opcode(cf_test_greater, 215).
opcode(cf_test_smaller, 216).
opcode(cf_gettval, 217).
opcode(exclude1, 218).
opcode(exclude2, 219).
opcode(fail_exclude1, 220).
opcode(fail_exclude2, 221).
opcode(inplace_compile, 222).
opcode(inplace_reset, 223).
opcode(flock_inplace_compile, 224).
opcode(builtin_load_file_2, 225).
opcode(builtin_load_in_core_1, 226).
opcode(builtin_dollar_prolog_flag_3, 227).
opcode(builtin_cf_load_1, 228).
opcode(builtin_cf_load_incr_1, 229).
opcode(builtin_cf_size_2, 230).
opcode(builtin_make_absolute_file_name_2, 231).
opcode(builtin_absolute_file_name_2, 232).
opcode(builtin_needs_recompile_2, 233).
opcode(builtin_correct_version_1, 234).
opcode(builtin_variant_2, 235).
opcode(builtin_dollar_numbervars_3, 236).
opcode(builtin_unnumbervars_3, 237).
opcode(builtin_var_1, 238).
opcode(builtin_attvar_1, 239).
opcode(builtin_nonvar_1, 240).
opcode(builtin_atom_1, 241).
opcode(builtin_integer_1, 242).
opcode(builtin_float_1, 243).
opcode(builtin_number_1, 244).
opcode(builtin_atomic_1, 245).
opcode(builtin_compound_1, 246).
opcode(builtin_callable_1, 247).
opcode(builtin_dollar_current_predicate_module_4, 248).
opcode(builtin_dollar_c_interface_4, 249).
opcode(builtin_ground_1, 250).
opcode(builtin_dollar_pred_manage_2, 251).
opcode(builtin_is_list_1, 252).
opcode(builtin_functor_3, 253).
opcode(builtin_large_functor_3, 254).
opcode(builtin_arg_3, 255).
opcode(builtin_setarg_3, 256).
opcode(builtin_usetarg_3, 257).
opcode(builtin_univ_2, 258).
opcode(builtin_add_module_3, 259).
opcode(builtin_module_2, 260).
opcode(builtin_put_1, 261).
opcode(builtin_dollar_compression_2, 262).
opcode(builtin_internal_statistic_4, 263).
opcode(builtin_metacall_2, 264).
opcode(builtin_name_2, 265).
opcode(builtin_atom_chars_2, 266).
opcode(builtin_atom_concat_ggf_3, 267).
opcode(builtin_atom_index_2, 268).
opcode(builtin_gennum_1, 269).
opcode(builtin_setnum_1, 270).
opcode(builtin_see_1, 271).
opcode(builtin_seen_0, 272).
opcode(builtin_seeing_1, 273).
opcode(builtin_tell_1, 274).
opcode(builtin_telling_1, 275).
opcode(builtin_told_0, 276).
opcode(builtin_dollar_close_1, 277).
opcode(builtin_dollar_open_3, 278).
opcode(builtin_flush_0, 279).
opcode(builtin_dollar_flush_1, 280).
opcode(builtin_io_misc_3, 281).
opcode(builtin_io_utils_3, 282).
opcode(builtin_file_to_stream_3, 283).
opcode(builtin_debug_2, 284).
opcode(builtin_statistics_26, 285).
opcode(builtin_set_prompt_1, 286).
opcode(builtin_read_1, 287).
opcode(builtin_vread_2, 288).
opcode(builtin_svread_3, 289).
opcode(builtin_write_1, 290).
opcode(builtin_dollar_write_3, 291).
opcode(builtin_dollar_read_2, 292).
opcode(builtin_peek_code_2, 293).
opcode(builtin_peek_code_1, 294).
opcode(builtin_sread_2, 295).
opcode(builtin_swrite_2, 296).
opcode(builtin_older_than_on_load_1, 297).
opcode(builtin_timelastmodified_2, 298).
opcode(builtin_file_exists_1, 299).
opcode(builtin_op_3, 300).
opcode(builtin_halt_1, 301).
opcode(builtin_d_brecord_3, 302).
opcode(builtin_d_brecord_2, 303).
opcode(builtin_d_brerecord_add_to_list_3, 304).
opcode(builtin_current_key_i_3, 305).
opcode(builtin_erase_2, 306).
opcode(builtin_dollar_copy_2, 307).
opcode(builtin_findall_opti_2, 308).
opcode(builtin_nb_getval_2, 309).
opcode(builtin_nb_setval_2, 310).
opcode(builtin_nb_getval_3, 311).
opcode(builtin_nb_setval_3, 312).
opcode(builtin_nb_unify_2, 313).
opcode(builtin_add_dynamic_predicate_1, 314).
opcode(builtin_getenv_2, 315).
opcode(builtin_dollar_argv_1, 316).
opcode(builtin_filev_1, 317).
opcode(builtin_c_random_3, 318).
opcode(builtin_random_3, 319).
opcode(builtin_srandom_1, 320).
opcode(builtin_shell_2, 321).
opcode(builtin_getpid_1, 322).
opcode(builtin_gcheap_2, 323).
opcode(builtin_gccode_0, 324).
opcode(builtin_bitarray_make_2, 325).
opcode(builtin_bitarray_set_2, 326).
opcode(builtin_bitarray_get_3, 327).
opcode(builtin_bitarray_clear_0, 328).
opcode(builtin_dollar_varlist_2, 329).
opcode(builtin_dollar_sort_2, 330).
opcode(builtin_dollar_sortd_2, 331).
opcode(builtin_dollar_keysort_2, 332).
opcode(builtin_print_code_1, 333).
opcode(builtin_dollar_dollar_set_scope_marker_0, 334).
opcode(builtin_dollar_dollar_unwind_stack_0, 335).
opcode(builtin_smash_cp_3, 336).
opcode(builtin_disable_cp_1, 337).
opcode(builtin_profile_2, 338).
opcode(builtin_info_cp_1, 339).
opcode(builtin_pred_protection_1, 340).
opcode(builtin_protected_pred_1, 341).
opcode(builtin_assign_areg_2, 342).
opcode(builtin_drop_areg_2, 343).
opcode(builtin_dollar_dollar_findall_init_1, 344).
opcode(builtin_dollar_dollar_findall_add_2, 345).
opcode(builtin_dollar_dollar_findall_get_solutions_3, 346).
opcode(builtin_exclude_1, 347).
opcode(builtin_unexclude_0, 348).
opcode(builtin_put_attr_3, 349).
opcode(builtin_dollar_get_attr_3, 350).
opcode(builtin_info_pack_1, 351).
opcode(builtin_alarm_1, 352).
opcode(builtin_dollar_system_datime_6, 353).
opcode(builtin_atomlen_2, 354).
opcode(builtin_open_compressed_4, 355).
opcode(builtin_load_ew_file_5, 356).
opcode(builtin_dollar_dollar_use_example_3, 357).
opcode(builtin_example_sets_3, 358).
opcode(builtin_dollar_sockets_5, 359).
opcode(builtin_arg_spec_3, 360).
opcode(end_clauses, 361).
opcode(label, 362).
opcode(cases, 363).
opcode(arglabel, 364).
opcode(exceptional_stuff, 365).
opcode(builtin_compare_3, 366).
opcode(builtin_iso_functor_3, 367).
opcode(builtin_iso_arg_3, 368).
opcode(builtin_iso_univ_2, 369).
opcode(builtin_iso_callable_1, 370).
opcode(sub_integer, 371).
opcode(sub_float, 372).
opcode(wake_check, 373).
opcode(wake_check_frame, 374).
opcode(wake_restore, 375).

% inline_builtin(Name, Arity, Opcode): the built-in predicate Name/Arity is the instruction
% Opcode; its operands are the registers that hold its arguments, in argument order.
inline_builtin(load_file, 2, 225).
inline_builtin(load_in_core, 1, 226).
inline_builtin('$prolog_flag', 3, 227).
inline_builtin(cf_load, 1, 228).
inline_builtin(cf_load_incr, 1, 229).
inline_builtin(cf_size, 2, 230).
inline_builtin(make_absolute_file_name, 2, 231).
inline_builtin(absolute_file_name, 2, 232).
inline_builtin(needs_recompile, 2, 233).
inline_builtin(correct_version, 1, 234).
inline_builtin(variant, 2, 235).
inline_builtin('$numbervars', 3, 236).
inline_builtin(unnumbervars, 3, 237).
inline_builtin(var, 1, 238).
inline_builtin(attvar, 1, 239).
inline_builtin(nonvar, 1, 240).
inline_builtin(atom, 1, 241).
inline_builtin(integer, 1, 242).
inline_builtin(float, 1, 243).
inline_builtin(number, 1, 244).
inline_builtin(atomic, 1, 245).
inline_builtin('$structure', 1, 246).
inline_builtin('$defined', 1, 247).
inline_builtin('$current_predicate_module', 4, 248).
inline_builtin('$c_interface', 4, 249).
inline_builtin(ground, 1, 250).
inline_builtin('$pred_manage', 2, 251).
inline_builtin('$list_pair', 1, 252).
inline_builtin('$functor', 3, 253).
inline_builtin(large_functor, 3, 254).
inline_builtin('$arg', 3, 255).
inline_builtin(setarg, 3, 256).
inline_builtin(usetarg, 3, 257).
inline_builtin('$univ', 2, 258).
inline_builtin(add_module, 3, 259).
inline_builtin(module, 2, 260).
inline_builtin(put, 1, 261).
inline_builtin('$compression', 2, 262).
inline_builtin(internal_statistic, 4, 263).
inline_builtin(metacall, 2, 264).
inline_builtin(name, 2, 265).
inline_builtin(atom_chars, 2, 266).
inline_builtin(atom_concat_ggf, 3, 267).
inline_builtin(atom_index, 2, 268).
inline_builtin(gennum, 1, 269).
inline_builtin(setnum, 1, 270).
inline_builtin(see, 1, 271).
inline_builtin(seen, 0, 272).
inline_builtin(seeing, 1, 273).
inline_builtin(tell, 1, 274).
inline_builtin(telling, 1, 275).
inline_builtin(told, 0, 276).
inline_builtin('$close', 1, 277).
inline_builtin('$open', 3, 278).
inline_builtin(flush, 0, 279).
inline_builtin('$flush', 1, 280).
inline_builtin(io_misc, 3, 281).
inline_builtin(io_utils, 3, 282).
inline_builtin(file_to_stream, 3, 283).
inline_builtin(debug, 2, 284).
inline_builtin(statistics, 26, 285).
inline_builtin(set_prompt, 1, 286).
inline_builtin('$read', 1, 287).
inline_builtin(vread, 2, 288).
inline_builtin(svread, 3, 289).
inline_builtin('$write_current', 1, 290).
inline_builtin('$write', 3, 291).
inline_builtin('$read', 2, 292).
inline_builtin('$peek_code', 2, 293).
inline_builtin('$peek_code', 1, 294).
inline_builtin(sread, 2, 295).
inline_builtin(swrite, 2, 296).
inline_builtin(older_than_on_load, 1, 297).
inline_builtin(timelastmodified, 2, 298).
inline_builtin(file_exists, 1, 299).
inline_builtin(halt, 1, 301).
inline_builtin(d_brecord, 3, 302).
inline_builtin(d_brecord, 2, 303).
inline_builtin(d_brerecord_add_to_list, 3, 304).
inline_builtin(current_key_i, 3, 305).
inline_builtin(erase, 2, 306).
inline_builtin('$copy', 2, 307).
inline_builtin(findall_opti, 2, 308).
inline_builtin(nb_getval, 2, 309).
inline_builtin(nb_setval, 2, 310).
inline_builtin(nb_getval, 3, 311).
inline_builtin(nb_setval, 3, 312).
inline_builtin(nb_unify, 2, 313).
inline_builtin(add_dynamic_predicate, 1, 314).
inline_builtin(getenv, 2, 315).
inline_builtin('$argv', 1, 316).
inline_builtin(filev, 1, 317).
inline_builtin(c_random, 3, 318).
inline_builtin(random, 3, 319).
inline_builtin(srandom, 1, 320).
inline_builtin(shell, 2, 321).
inline_builtin(getpid, 1, 322).
inline_builtin(gcheap, 2, 323).
inline_builtin(gccode, 0, 324).
inline_builtin(bitarray_make, 2, 325).
inline_builtin(bitarray_set, 2, 326).
inline_builtin(bitarray_get, 3, 327).
inline_builtin(bitarray_clear, 0, 328).
inline_builtin('$varlist', 2, 329).
inline_builtin('$sort', 2, 330).
inline_builtin('$sortd', 2, 331).
inline_builtin('$keysort', 2, 332).
inline_builtin(print_code, 1, 333).
inline_builtin('$$set_scope_marker', 0, 334).
inline_builtin('$$unwind_stack', 0, 335).
inline_builtin(smash_cp, 3, 336).
inline_builtin(disable_cp, 1, 337).
inline_builtin(profile, 2, 338).
inline_builtin(info_cp, 1, 339).
inline_builtin(pred_protection, 1, 340).
inline_builtin(protected_pred, 1, 341).
inline_builtin(assign_areg, 2, 342).
inline_builtin(drop_areg, 2, 343).
inline_builtin('$$findall_init', 1, 344).
inline_builtin('$$findall_add', 2, 345).
inline_builtin('$$findall_get_solutions', 3, 346).
inline_builtin(exclude, 1, 347).
inline_builtin(unexclude, 0, 348).
inline_builtin(put_attr, 3, 349).
inline_builtin('$get_attr', 3, 350).
inline_builtin(info_pack, 1, 351).
inline_builtin(alarm, 1, 352).
inline_builtin('$system_datime', 6, 353).
inline_builtin(atomlen, 2, 354).
inline_builtin(load_ew_file, 5, 356).
inline_builtin('$$use_example', 3, 357).
inline_builtin(example_sets, 3, 358).
inline_builtin('$sockets', 5, 359).
inline_builtin(arg_spec, 3, 360).
inline_builtin(compare, 3, 366).
inline_builtin(functor, 3, 367).
inline_builtin(arg, 3, 368).
inline_builtin((=..), 2, 369).
inline_builtin(callable, 1, 370).
% 355, open_compressed/4, is called, not inlined: a definition calls the instruction.

% inline_builtin_naming(Name, Arity, InstructionName): the instruction's name for each built-in
% predicate ("$" is spelled "dollar").
inline_builtin_naming(load_file, 2, builtin_load_file_2).
inline_builtin_naming(load_in_core, 1, builtin_load_in_core_1).
inline_builtin_naming('$prolog_flag', 3, builtin_dollar_prolog_flag_3).
inline_builtin_naming(cf_load, 1, builtin_cf_load_1).
inline_builtin_naming(cf_load_incr, 1, builtin_cf_load_incr_1).
inline_builtin_naming(cf_size, 2, builtin_cf_size_2).
inline_builtin_naming(make_absolute_file_name, 2, builtin_make_absolute_file_name_2).
inline_builtin_naming(absolute_file_name, 2, builtin_absolute_file_name_2).
inline_builtin_naming(needs_recompile, 2, builtin_needs_recompile_2).
inline_builtin_naming(correct_version, 1, builtin_correct_version_1).
inline_builtin_naming(variant, 2, builtin_variant_2).
inline_builtin_naming('$numbervars', 3, builtin_dollar_numbervars_3).
inline_builtin_naming(unnumbervars, 3, builtin_unnumbervars_3).
inline_builtin_naming(var, 1, builtin_var_1).
inline_builtin_naming(attvar, 1, builtin_attvar_1).
inline_builtin_naming(nonvar, 1, builtin_nonvar_1).
inline_builtin_naming(atom, 1, builtin_atom_1).
inline_builtin_naming(integer, 1, builtin_integer_1).
inline_builtin_naming(float, 1, builtin_float_1).
inline_builtin_naming(number, 1, builtin_number_1).
inline_builtin_naming(atomic, 1, builtin_atomic_1).
inline_builtin_naming('$structure', 1, builtin_compound_1).
inline_builtin_naming('$defined', 1, builtin_callable_1).
inline_builtin_naming('$current_predicate_module', 4, builtin_dollar_current_predicate_module_4).
inline_builtin_naming('$c_interface', 4, builtin_dollar_c_interface_4).
inline_builtin_naming(ground, 1, builtin_ground_1).
inline_builtin_naming('$pred_manage', 2, builtin_dollar_pred_manage_2).
inline_builtin_naming('$list_pair', 1, builtin_is_list_1).
inline_builtin_naming('$functor', 3, builtin_functor_3).
inline_builtin_naming(large_functor, 3, builtin_large_functor_3).
inline_builtin_naming('$arg', 3, builtin_arg_3).
inline_builtin_naming(setarg, 3, builtin_setarg_3).
inline_builtin_naming(usetarg, 3, builtin_usetarg_3).
inline_builtin_naming('$univ', 2, builtin_univ_2).
inline_builtin_naming(add_module, 3, builtin_add_module_3).
inline_builtin_naming(module, 2, builtin_module_2).
inline_builtin_naming(put, 1, builtin_put_1).
inline_builtin_naming('$compression', 2, builtin_dollar_compression_2).
inline_builtin_naming(internal_statistic, 4, builtin_internal_statistic_4).
inline_builtin_naming(metacall, 2, builtin_metacall_2).
inline_builtin_naming(name, 2, builtin_name_2).
inline_builtin_naming(atom_chars, 2, builtin_atom_chars_2).
inline_builtin_naming(atom_concat_ggf, 3, builtin_atom_concat_ggf_3).
inline_builtin_naming(atom_index, 2, builtin_atom_index_2).
inline_builtin_naming(gennum, 1, builtin_gennum_1).
inline_builtin_naming(setnum, 1, builtin_setnum_1).
inline_builtin_naming(see, 1, builtin_see_1).
inline_builtin_naming(seen, 0, builtin_seen_0).
inline_builtin_naming(seeing, 1, builtin_seeing_1).
inline_builtin_naming(tell, 1, builtin_tell_1).
inline_builtin_naming(telling, 1, builtin_telling_1).
inline_builtin_naming(told, 0, builtin_told_0).
inline_builtin_naming('$close', 1, builtin_dollar_close_1).
inline_builtin_naming('$open', 3, builtin_dollar_open_3).
inline_builtin_naming(flush, 0, builtin_flush_0).
inline_builtin_naming('$flush', 1, builtin_dollar_flush_1).
inline_builtin_naming(io_misc, 3, builtin_io_misc_3).
inline_builtin_naming(io_utils, 3, builtin_io_utils_3).
inline_builtin_naming(file_to_stream, 3, builtin_file_to_stream_3).
inline_builtin_naming(debug, 2, builtin_debug_2).
inline_builtin_naming(statistics, 26, builtin_statistics_26).
inline_builtin_naming(set_prompt, 1, builtin_set_prompt_1).
inline_builtin_naming('$read', 1, builtin_read_1).
inline_builtin_naming(vread, 2, builtin_vread_2).
inline_builtin_naming(svread, 3, builtin_svread_3).
inline_builtin_naming('$write_current', 1, builtin_write_1).
inline_builtin_naming('$write', 3, builtin_dollar_write_3).
inline_builtin_naming('$read', 2, builtin_dollar_read_2).
inline_builtin_naming('$peek_code', 2, builtin_peek_code_2).
inline_builtin_naming('$peek_code', 1, builtin_peek_code_1).
inline_builtin_naming(sread, 2, builtin_sread_2).
inline_builtin_naming(swrite, 2, builtin_swrite_2).
inline_builtin_naming(older_than_on_load, 1, builtin_older_than_on_load_1).
inline_builtin_naming(timelastmodified, 2, builtin_timelastmodified_2).
inline_builtin_naming(file_exists, 1, builtin_file_exists_1).
inline_builtin_naming(halt, 1, builtin_halt_1).
inline_builtin_naming(d_brecord, 3, builtin_d_brecord_3).
inline_builtin_naming(d_brecord, 2, builtin_d_brecord_2).
inline_builtin_naming(d_brerecord_add_to_list, 3, builtin_d_brerecord_add_to_list_3).
inline_builtin_naming(current_key_i, 3, builtin_current_key_i_3).
inline_builtin_naming(erase, 2, builtin_erase_2).
inline_builtin_naming('$copy', 2, builtin_dollar_copy_2).
inline_builtin_naming(findall_opti, 2, builtin_findall_opti_2).
inline_builtin_naming(nb_getval, 2, builtin_nb_getval_2).
inline_builtin_naming(nb_setval, 2, builtin_nb_setval_2).
inline_builtin_naming(nb_getval, 3, builtin_nb_getval_3).
inline_builtin_naming(nb_setval, 3, builtin_nb_setval_3).
inline_builtin_naming(nb_unify, 2, builtin_nb_unify_2).
inline_builtin_naming(add_dynamic_predicate, 1, builtin_add_dynamic_predicate_1).
inline_builtin_naming(getenv, 2, builtin_getenv_2).
inline_builtin_naming('$argv', 1, builtin_dollar_argv_1).
inline_builtin_naming(filev, 1, builtin_filev_1).
inline_builtin_naming(c_random, 3, builtin_c_random_3).
inline_builtin_naming(random, 3, builtin_random_3).
inline_builtin_naming(srandom, 1, builtin_srandom_1).
inline_builtin_naming(shell, 2, builtin_shell_2).
inline_builtin_naming(getpid, 1, builtin_getpid_1).
inline_builtin_naming(gcheap, 2, builtin_gcheap_2).
inline_builtin_naming(gccode, 0, builtin_gccode_0).
inline_builtin_naming(bitarray_make, 2, builtin_bitarray_make_2).
inline_builtin_naming(bitarray_set, 2, builtin_bitarray_set_2).
inline_builtin_naming(bitarray_get, 3, builtin_bitarray_get_3).
inline_builtin_naming(bitarray_clear, 0, builtin_bitarray_clear_0).
inline_builtin_naming('$varlist', 2, builtin_dollar_varlist_2).
inline_builtin_naming('$sort', 2, builtin_dollar_sort_2).
inline_builtin_naming('$sortd', 2, builtin_dollar_sortd_2).
inline_builtin_naming('$keysort', 2, builtin_dollar_keysort_2).
inline_builtin_naming(print_code, 1, builtin_print_code_1).
inline_builtin_naming('$$set_scope_marker', 0, builtin_dollar_dollar_set_scope_marker_0).
inline_builtin_naming('$$unwind_stack', 0, builtin_dollar_dollar_unwind_stack_0).
inline_builtin_naming(smash_cp, 3, builtin_smash_cp_3).
inline_builtin_naming(disable_cp, 1, builtin_disable_cp_1).
inline_builtin_naming(profile, 2, builtin_profile_2).
inline_builtin_naming(info_cp, 1, builtin_info_cp_1).
inline_builtin_naming(pred_protection, 1, builtin_pred_protection_1).
inline_builtin_naming(protected_pred, 1, builtin_protected_pred_1).
inline_builtin_naming(assign_areg, 2, builtin_assign_areg_2).
inline_builtin_naming(drop_areg, 2, builtin_drop_areg_2).
inline_builtin_naming('$$findall_init', 1, builtin_dollar_dollar_findall_init_1).
inline_builtin_naming('$$findall_add', 2, builtin_dollar_dollar_findall_add_2).
inline_builtin_naming('$$findall_get_solutions', 3, builtin_dollar_dollar_findall_get_solutions_3).
inline_builtin_naming(exclude, 1, builtin_exclude_1).
inline_builtin_naming(unexclude, 0, builtin_unexclude_0).
inline_builtin_naming(put_attr, 3, builtin_put_attr_3).
inline_builtin_naming('$get_attr', 3, builtin_dollar_get_attr_3).
inline_builtin_naming(info_pack, 1, builtin_info_pack_1).
inline_builtin_naming(alarm, 1, builtin_alarm_1).
inline_builtin_naming('$system_datime', 6, builtin_dollar_system_datime_6).
inline_builtin_naming(atomlen, 2, builtin_atomlen_2).
inline_builtin_naming(open_compressed, 4, builtin_open_compressed_4).
inline_builtin_naming(load_ew_file, 5, builtin_load_ew_file_5).
inline_builtin_naming('$$use_example', 3, builtin_dollar_dollar_use_example_3).
inline_builtin_naming(example_sets, 3, builtin_example_sets_3).
inline_builtin_naming('$sockets', 5, builtin_dollar_sockets_5).
inline_builtin_naming(arg_spec, 3, builtin_arg_spec_3).
inline_builtin_naming(compare, 3, builtin_compare_3).
inline_builtin_naming(functor, 3, builtin_iso_functor_3).
inline_builtin_naming(arg, 3, builtin_iso_arg_3).
inline_builtin_naming((=..), 2, builtin_iso_univ_2).
inline_builtin_naming(callable, 1, builtin_iso_callable_1).

% specialized_inline_builtin(Name, Arity, Opcode, Form): goals that compile to an instruction
% of their own rather than to a built-in instruction. Form says how the operands are laid
% out: `direct` keeps the argument order, `swapped` exchanges the two arguments, `arith`
% evaluates the right side into the left, `unify` unifies both sides, `none` emits nothing.
specialized_inline_builtin(<, 2, 134, direct).
specialized_inline_builtin(>, 2, 134, swapped).
specialized_inline_builtin(=<, 2, 135, direct).
specialized_inline_builtin(>=, 2, 135, swapped).
specialized_inline_builtin(=:=, 2, 137, direct).
specialized_inline_builtin(=\=, 2, 136, direct).
specialized_inline_builtin(@<, 2, 138, direct).
specialized_inline_builtin(@>, 2, 138, swapped).
specialized_inline_builtin(@=<, 2, 139, direct).
specialized_inline_builtin(@>=, 2, 139, swapped).
specialized_inline_builtin(==, 2, 140, direct).
specialized_inline_builtin(\==, 2, 141, direct).
specialized_inline_builtin(\=, 2, 142, direct).
specialized_inline_builtin(is, 2, 371, arith).
specialized_inline_builtin(=, 2, 6, unify).
specialized_inline_builtin(fail, 0, 157, direct).
specialized_inline_builtin(false, 0, 157, direct).
specialized_inline_builtin(true, 0, 58, none).

% unlimited_heap_inline_builtin(Name, Arity): built-ins that may build any amount of heap, so
% that a heap test must follow them before more is built.
unlimited_heap_inline_builtin('$univ', 2).
unlimited_heap_inline_builtin(name, 2).
unlimited_heap_inline_builtin(atom_chars, 2).
unlimited_heap_inline_builtin('$read', 1).
unlimited_heap_inline_builtin(vread, 2).
unlimited_heap_inline_builtin(svread, 3).
unlimited_heap_inline_builtin('$read', 2).
unlimited_heap_inline_builtin(sread, 2).
unlimited_heap_inline_builtin(swrite, 2).
unlimited_heap_inline_builtin(current_key_i, 3).
unlimited_heap_inline_builtin('$argv', 1).
unlimited_heap_inline_builtin(filev, 1).
unlimited_heap_inline_builtin((=..), 2).
