-- What the module's users may do, granted to nuvra_user (its members inherit it). Runs last, so it
-- covers every object the other files created; default privileges cover objects added later.
do $$
declare
    s text;
begin
    foreach s in array array['nuvra', 'nuvra_ven', 'nuvra_fin', 'nuvra_mat', 'nuvra_fis', 'nuvra_rh',
                             'nuvra_nfe'] loop
        execute format('grant usage on schema %I to nuvra_user', s);
        execute format('grant select, insert, update, delete on all tables in schema %I to nuvra_user', s);
        execute format('grant usage, select on all sequences in schema %I to nuvra_user', s);
        execute format('grant execute on all functions in schema %I to nuvra_user', s);
        execute format('alter default privileges in schema %I '
                       'grant select, insert, update, delete on tables to nuvra_user', s);
        execute format('alter default privileges in schema %I '
                       'grant usage, select on sequences to nuvra_user', s);
        execute format('alter default privileges in schema %I grant execute on functions to nuvra_user', s);
    end loop;
end
$$;

-- The session-private tables are reached only through their views, which show the session's own
-- rows; creating them is for this folder's scripts.
do $$
declare
    v_tabela regclass;
begin
    for v_tabela in select distinct t.tgrelid::regclass
                      from pg_trigger t
                     where t.tgfoid = 'nuvra.tg_limpa_sessoes_encerradas()'::regprocedure
    loop
        execute format('revoke all on %s from nuvra_user', v_tabela);
    end loop;
end
$$;
revoke all on function nuvra.cria_tabela_sessao(text, text, text, text, text) from public, nuvra_user;
revoke all on function nuvra.limpa_sessoes_encerradas() from public, nuvra_user;

-- The demo generator is for the superuser that runs the scripts.
revoke all on all functions in schema nuvra_demo from public;
