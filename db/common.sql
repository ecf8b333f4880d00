-- Common schema: roles, session-private work tables, the session package, error messages, companies
-- and the companies each user may use. Every statement can run again without harm.
--
-- Type conventions of all files: an Oracle NUMBER is `numeric` (keys and codes too, so any value the
-- module binds, as text or as a number, converts without loss), an Oracle DATE is `timestamp(0)`, a
-- flag is numeric(1) read as 0 when null. Sequences named sq_<table> start at 1,000,000,000; keys
-- below 500,000,000 belong to the demo data of nuvra_demo.generate, which deletes only those.

create schema if not exists nuvra;
create schema if not exists nuvra_ven;
create schema if not exists nuvra_fin;
create schema if not exists nuvra_mat;
create schema if not exists nuvra_fis;
create schema if not exists nuvra_rh;
create schema if not exists nuvra_nfe;

-- The ERP's users are login roles with upper-case names, members of nuvra_user, which holds the
-- grants (grants.sql). No passwords: the private cluster trusts its Unix socket.
--   VENDAS  - salesman: staff row restricted to his regions and teams
--   GERENTE - sales manager: staff row that sees every region and order
--   SEMFUNC - a user without a staff row (sees no sales data)
do $$
declare
    r text;
begin
    if not exists (select 1 from pg_roles where rolname = 'nuvra_user') then
        create role nuvra_user nologin;
    end if;
    foreach r in array array['VENDAS', 'GERENTE', 'SEMFUNC'] loop
        if not exists (select 1 from pg_roles where rolname = r) then
            execute format('create role %I login', r);
        end if;
        if not exists (select 1
                         from pg_auth_members m
                         join pg_roles g on g.oid = m.roleid and g.rolname = 'nuvra_user'
                         join pg_roles u on u.oid = m.member and u.rolname = r) then
            execute format('grant nuvra_user to %I', r);
        end if;
    end loop;
end
$$;

------------------------------------------------------------------------------------------------------
-- Session-private tables.
--
-- A few tables must behave like Oracle global temporary tables: each session sees only the rows it
-- wrote (IN-lists, the host's hand-over rows, the accounting inconsistencies of a failed posting).
-- Each keeps its rows in a base table tagged with the session that wrote them, behind an
-- auto-updatable view that carries the original name and columns and shows only the current
-- session's rows. Inserts through the view take the tag from a rule that reads it once per statement
-- (a column default would read it again for every row, and the read is not cheap); a direct insert
-- into the base table still takes it from the column's default.
--
-- The tag is the backend pid plus the backend start time, so a later session that reuses a pid
-- never sees rows an ended session left behind. It is read from the server's own activity record,
-- not from a setting, so a session cannot claim another one's tag. Rows of ended sessions are purged
-- once per session, on its first insert into any of these tables, skipping rows that another
-- session is purging at the same moment.
------------------------------------------------------------------------------------------------------

-- Stable within a statement; parallel restricted because a parallel worker has a pid of its own.
-- Runs as the owner: after SET ROLE the activity record of the session's login user is hidden from
-- the current role.
create or replace function nuvra.sessao_id() returns text
    language sql stable parallel restricted security definer
    set search_path = pg_catalog, pg_temp
as $$
    select pg_catalog.pg_backend_pid()::text || '.'
           || (extract(epoch from a.backend_start) * 1000000)::bigint::text
      from pg_catalog.pg_stat_get_activity(pg_catalog.pg_backend_pid()) a
$$;

-- Statement trigger of every session-private table: the purge runs on the session's first insert
-- (again after a rollback undid the mark, which is harmless). Runs as the owner, so the purge itself
-- need not be open to the module's users.
create or replace function nuvra.tg_limpa_sessoes_encerradas() returns trigger
    language plpgsql security definer
    set search_path = pg_catalog, pg_temp
as $$
begin
    if current_setting('nuvra.sessao_limpa', true) is distinct from nuvra.sessao_id() then
        perform nuvra.limpa_sessoes_encerradas();
        perform set_config('nuvra.sessao_limpa', nuvra.sessao_id(), false);
    end if;
    return null;
end
$$;

-- Creates the session-private table schema.nome: base table nome_sessao (the tag plus the given
-- columns, indexed on the tag and the given key columns) and the view schema.nome. Called by this
-- file only, with literal arguments.
create or replace function nuvra.cria_tabela_sessao(p_esquema text, p_nome text, p_colunas text,
                                                    p_chave text, p_descricao text) returns void
    language plpgsql
as $$
declare
    v_base text := format('%I.%I', p_esquema, p_nome || '_sessao');
    v_colunas text;
    v_novas text;
begin
    execute format('create table if not exists %s (sessao text not null default nuvra.sessao_id(), %s)',
                   v_base, p_colunas);
    execute format('create index if not exists %I on %s (sessao%s)', 'ix_' || p_nome || '_sessao', v_base,
                   coalesce(', ' || p_chave, ''));
    select string_agg(quote_ident(a.attname), ', ' order by a.attnum),
           string_agg('new.' || quote_ident(a.attname), ', ' order by a.attnum)
      into v_colunas, v_novas
      from pg_attribute a
     where a.attrelid = v_base::regclass and a.attnum > 0 and not a.attisdropped
       and a.attname <> 'sessao';
    execute format('create or replace view %I.%I as select %s from %s where sessao = (select nuvra.sessao_id())',
                   p_esquema, p_nome, v_colunas, v_base);
    -- The uncorrelated sub-select is evaluated once per statement, however many rows it inserts.
    execute format('create or replace rule %I as on insert to %I.%I do instead '
                   'insert into %s (sessao, %s) values ((select nuvra.sessao_id()), %s) returning %s',
                   p_nome || '_insere', p_esquema, p_nome, v_base, v_colunas, v_novas, v_colunas);
    execute format('comment on view %I.%I is %L', p_esquema, p_nome, p_descricao);
    execute format('create or replace trigger %I after insert on %s for each statement '
                   'execute function nuvra.tg_limpa_sessoes_encerradas()', 'tg_' || p_nome || '_limpa', v_base);
end
$$;

-- Deletes the rows of ended sessions from every session-private table, skipping rows another
-- session is purging at the same moment. Runs as the owner: only a superuser sees the start time of
-- other users' sessions; the module's users may not call it.
--
-- A session's rows are judged by an activity list read after them: the tags come first, from the rows
-- visible now, then a fresh list (the server keeps the list it read first for the rest of the
-- transaction, which may predate sessions whose rows are visible by now). A session publishes its
-- activity record before it can write a row, so a tag missing from the later list, of a session
-- started before that read, is an ended session's; rows written after the tags were read are left to a
-- later purge.
create or replace function nuvra.limpa_sessoes_encerradas() returns void
    language plpgsql security definer
    set search_path = pg_catalog, pg_temp
as $$
declare
    v_tabela regclass;
    v_marcas text[];
    v_vivas text[];
    v_encerradas text[];
    v_leitura bigint;
begin
    for v_tabela in select distinct t.tgrelid::regclass
                      from pg_trigger t
                     where t.tgfoid = 'nuvra.tg_limpa_sessoes_encerradas()'::regprocedure
    loop
        execute format('select array_agg(distinct sessao) from %s', v_tabela) into v_marcas;
        continue when v_marcas is null;
        perform pg_stat_clear_snapshot();
        v_leitura := (extract(epoch from clock_timestamp()) * 1000000)::bigint;
        select coalesce(array_agg(a.pid::text || '.'
                                  || (extract(epoch from a.backend_start) * 1000000)::bigint::text),
                        '{}')
          into v_vivas
          from pg_stat_activity a
         where a.backend_start is not null;
        select array_agg(m)
          into v_encerradas
          from unnest(v_marcas) m
         where m <> all (v_vivas)
           and m ~ '^[0-9]+\.[0-9]+$'
           and split_part(m, '.', 2)::numeric < v_leitura;
        continue when v_encerradas is null;
        execute format('delete from %s where ctid in (select ctid from %s where sessao = any ($1) '
                       'for update skip locked)', v_tabela, v_tabela)
            using v_encerradas;
    end loop;
end
$$;
revoke all on function nuvra.limpa_sessoes_encerradas() from public;

select nuvra.cria_tabela_sessao('nuvra', 'clausula_in',
    'chave numeric not null, numero numeric, data timestamp(0), caracter varchar(4000)', 'chave',
    'IN-lists under small fixed keys (CHAVE); private to the session that wrote them.');

-- name "*BDE*<parameter>", the value in c_value; n_value only orders the rows
select nuvra.cria_tabela_sessao('nuvra', 'nuvra_session',
    'name varchar(100) not null, c_value varchar(4000), n_value numeric', 'name',
    'Connection parameters handed over by the host; private to the session that wrote them.');

select nuvra.cria_tabela_sessao('nuvra_fis', 'inconsistencia_contabilizacao',
    'codigo_empresa numeric, data timestamp(0), chave varchar(100), especie varchar(30), '
    'documento varchar(60), descricao_erro varchar(4000)', null,
    'Inconsistencies of the session''s failed accounting posting; private to the session.');

------------------------------------------------------------------------------------------------------
-- Companies and the companies each user may use.
------------------------------------------------------------------------------------------------------

create table if not exists nuvra_fis.empresa (
    codigo_empresa  numeric primary key,
    razao_social    varchar(100) not null,
    nome_fantasia   varchar(60),
    cnpj            varchar(14),
    inscricao_estadual varchar(20),
    cidade          varchar(60),
    uf              char(2),
    logotipo        bytea  -- any image format Qt reads (the demo stores PNG)
);

create sequence if not exists nuvra.sq_empresa_usuario start with 1000000000;
create table if not exists nuvra.empresa_usuario (
    id_empresa_usuario  numeric primary key default nextval('nuvra.sq_empresa_usuario'),
    username            varchar(30) not null,
    codigo_empresa      numeric not null references nuvra_fis.empresa,
    unique (username, codigo_empresa)
);
comment on table nuvra.empresa_usuario is
    'Companies each database user may use; a user without rows may use none.';
create index if not exists ix_empresa_usuario_empresa on nuvra.empresa_usuario (codigo_empresa);

-- 1 when the session's user may use the company, else 0.
create or replace function nuvra.permissao_empresa(p_codigo_empresa numeric) returns numeric
    language sql stable parallel safe
as $$
    select case when exists (select 1 from nuvra.empresa_usuario u
                              where u.username = session_user
                                and u.codigo_empresa = p_codigo_empresa)
                then 1 else 0 end::numeric
$$;

create or replace view nuvra.empresas_permitidas as
    select e.codigo_empresa
      from nuvra_fis.empresa e
     where exists (select 1 from nuvra.empresa_usuario u
                    where u.username = session_user and u.codigo_empresa = e.codigo_empresa);
comment on view nuvra.empresas_permitidas is 'Codes of the companies the session''s user may use.';

------------------------------------------------------------------------------------------------------
-- Common settings and per-user preferences.
------------------------------------------------------------------------------------------------------

-- One row; one column per setting.
create table if not exists nuvra.config_nuvra (
    id_config_nuvra            numeric primary key default 1 check (id_config_nuvra = 1),
    codigo_pais_empresa        numeric default 1058,  -- BACEN country code (1058 Brazil, 5860 Paraguay)
    moeda_estrangeira1         numeric,               -- currency index of the first foreign currency
    utiliza_comissao_pedido    numeric(1) default 0,
    utiliza_pedido_plataforma  numeric(1) default 0
);
insert into nuvra.config_nuvra (id_config_nuvra) values (1) on conflict do nothing;

create sequence if not exists nuvra.sq_preferencia_usuario start with 1000000000;
create table if not exists nuvra.preferencia_usuario (
    id_preferencia_usuario  numeric primary key default nextval('nuvra.sq_preferencia_usuario'),
    username                varchar(30) not null,
    form                    varchar(100) not null,
    preferencia             bytea,  -- INI text (CR LF lines) of the window's check boxes
    unique (username, form)
);

------------------------------------------------------------------------------------------------------
-- Session package PKG_NUVRA: the current company and the insert, update and delete rights of the
-- program being run live in session settings (nuvra.empresa, nuvra.no_insert, nuvra.no_update,
-- nuvra.no_delete). The host sets them; a right that was never set reads as null.
------------------------------------------------------------------------------------------------------

-- A setting as a number; null when unset, empty or not a number.
create or replace function nuvra.valor_numerico_sessao(p_nome text) returns numeric
    language sql stable parallel safe
as $$
    select case when v ~ '^\s*[-+]?[0-9]+(\.[0-9]+)?\s*$' then trim(v)::numeric end
      from (select current_setting(p_nome, true) as v) s
$$;

create or replace function nuvra.pkg_nuvra__set_empresa(p_codigo_empresa numeric) returns void
    language sql volatile
as $$
    select set_config('nuvra.empresa', coalesce(p_codigo_empresa::text, ''), false);
$$;

-- The session's current company; before any set_empresa, the lowest company the user may use.
create or replace function nuvra.pkg_nuvra__get_empresa() returns numeric
    language sql stable parallel safe
as $$
    select coalesce(nuvra.valor_numerico_sessao('nuvra.empresa'),
                    (select min(codigo_empresa) from nuvra.empresas_permitidas))
$$;

create or replace function nuvra.pkg_nuvra__get_no_insert() returns numeric
    language sql stable parallel safe
as $$ select nuvra.valor_numerico_sessao('nuvra.no_insert') $$;

create or replace function nuvra.pkg_nuvra__get_no_update() returns numeric
    language sql stable parallel safe
as $$ select nuvra.valor_numerico_sessao('nuvra.no_update') $$;

create or replace function nuvra.pkg_nuvra__get_no_delete() returns numeric
    language sql stable parallel safe
as $$ select nuvra.valor_numerico_sessao('nuvra.no_delete') $$;

-- The session's date input follows the Brazilian order, so a date bound as text "dd/mm/yyyy" (an
-- IN-list value, for instance) reads as day/month. Output stays ISO.
create or replace function nuvra.set_nls_parameters() returns void
    language sql volatile
as $$
    select set_config('DateStyle', 'ISO, DMY', false);
$$;

------------------------------------------------------------------------------------------------------
-- PKG_ERRO.MENSAGEM_ERRO: the user message for a raw error text. The server prefix and the detail,
-- hint and context lines are technical; messages raised on purpose (RAISE EXCEPTION) are the
-- first line as it stands; the common integrity and concurrency failures get a plain Portuguese
-- message.
------------------------------------------------------------------------------------------------------

create or replace function nuvra.pkg_erro__mensagem_erro(p_erro text) returns text
    language plpgsql immutable parallel safe
as $$
declare
    v_msg text;
    v_coluna text;
begin
    if p_erro is null then
        return null;
    end if;
    -- first non-blank line, without the severity prefix ("ERROR:  ", "ERRO:  ", "FATAL:  ")
    select l into v_msg
      from regexp_split_to_table(p_erro, E'\r?\n') with ordinality as t(l, n)
     where btrim(l) <> ''
     order by n
     limit 1;
    v_msg := btrim(regexp_replace(coalesce(v_msg, ''),
                                  '^\s*(ERROR|ERRO|FATAL|PANIC)\s*:\s*', '', 'i'));

    if v_msg ~* 'duplicate key value violates unique constraint' then
        return 'Registro já cadastrado.';
    elsif v_msg ~* '^update or delete on table .* violates foreign key constraint' then
        return 'Registro não pode ser excluído ou alterado: existem registros que dependem dele.';
    elsif v_msg ~* 'violates foreign key constraint' then
        return 'Registro relacionado não cadastrado.';
    elsif v_msg ~* 'violates not-null constraint' then
        v_coluna := substring(v_msg from 'column "([^"]+)"');
        return 'Campo obrigatório não preenchido'
               || coalesce(' (' || upper(v_coluna) || ')', '') || '.';
    elsif v_msg ~* 'violates check constraint' then
        return 'Valor inválido para o registro.';
    elsif v_msg ~* 'value too long for type' then
        return 'Texto maior que o tamanho permitido para o campo.';
    elsif v_msg ~* 'numeric field overflow|out of range' then
        return 'Valor fora do limite permitido.';
    elsif v_msg ~* 'division by zero' then
        return 'Divisão por zero.';
    elsif v_msg ~* 'permission denied' then
        return 'Usuário sem permissão para esta operação.';
    elsif v_msg ~* 'deadlock detected|could not serialize|could not obtain lock|lock timeout' then
        return 'Registro em uso por outro usuário. Tente novamente.';
    elsif v_msg ~* 'server closed the connection|no connection to the server|connection .* (lost|closed)' then
        return 'Conexão com o banco de dados perdida.';
    end if;
    return v_msg;
end
$$;

------------------------------------------------------------------------------------------------------
-- PKG_INCONSISTENCIA_CONTABIL. A failing posting cannot leave rows behind (its transaction is rolled
-- back), so what it found is kept in the session setting nuvra.inconsistencias_contabeis (a JSON
-- array, registered by registra_inconsistencia) until grava_inconsistencia writes it into the
-- session's inconsistency table; zera_inconsistencia forgets it.
------------------------------------------------------------------------------------------------------

create or replace function nuvra_fis.pkg_inconsistencia_contabil__registra_inconsistencia(
    p_codigo_empresa numeric, p_data timestamp, p_chave text, p_especie text, p_documento text,
    p_descricao_erro text) returns void
    language sql volatile
as $$
    select set_config('nuvra.inconsistencias_contabeis',
                      (coalesce(nullif(current_setting('nuvra.inconsistencias_contabeis', true), ''),
                                '[]')::jsonb
                       || jsonb_build_array(jsonb_build_object(
                              'codigo_empresa', p_codigo_empresa, 'data', p_data,
                              'chave', p_chave, 'especie', p_especie,
                              'documento', p_documento, 'descricao_erro', p_descricao_erro)))::text,
                      false);
$$;

create or replace function nuvra_fis.pkg_inconsistencia_contabil__grava_inconsistencia() returns void
    language sql volatile
as $$
    insert into nuvra_fis.inconsistencia_contabilizacao
           (codigo_empresa, data, chave, especie, documento, descricao_erro)
    select (i ->> 'codigo_empresa')::numeric, (i ->> 'data')::timestamp(0), i ->> 'chave',
           i ->> 'especie', i ->> 'documento', i ->> 'descricao_erro'
      from jsonb_array_elements(
               coalesce(nullif(current_setting('nuvra.inconsistencias_contabeis', true), ''),
                        '[]')::jsonb) i;
$$;

create or replace function nuvra_fis.pkg_inconsistencia_contabil__zera_inconsistencia() returns void
    language sql volatile
as $$
    select set_config('nuvra.inconsistencias_contabeis', '', false);
$$;
