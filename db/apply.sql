-- The one entry point: psql -v ON_ERROR_STOP=1 -f apply.sql, run from this folder as a superuser.
--
-- Everything runs in one transaction under an advisory lock, so concurrent appliers take turns and a
-- failure leaves the database as it was. The files' checksum is kept as the comment of schema
-- nuvra: when it matches, the schema is current and nothing is done; when the files changed, the
-- module's schemas are dropped and built again (their data goes with them; roles stay), so a
-- changed column never meets a stale table. Each file is also safe to run again on its own.
\set ON_ERROR_STOP 1
\set QUIET 1
\set db_hash `cat *.sql | md5sum | cut -c1-32`
\set db_mark 'db ' :db_hash

set client_min_messages = warning;
begin;
set local lock_timeout = '60s';
select pg_advisory_xact_lock(hashtext('nuvra db/apply.sql'));

select coalesce((select obj_description(oid, 'pg_namespace') from pg_namespace where nspname = 'nuvra'),
                '') = :'db_mark' as db_current \gset

\if :db_current
\else
    drop schema if exists nuvra_demo, nuvra_pec, nuvra_pcp, nuvra_nfe, nuvra_rh, nuvra_fis, nuvra_mat, nuvra_fin, nuvra_ven,
        nuvra cascade;
    \i common.sql
    \i sales.sql
    \i integrations.sql
    \i demo.sql
    \i orders.sql
    \i order_items.sql
    \i order_header.sql
    \i order_window.sql
    \i order_closing.sql
    \i order_commands.sql
    \i order_cuts.sql
    \i order_print.sql
    \i order_save.sql
    \i order_item_tabs.sql
    \i order_master_checks.sql
    \i order_reinvoicing.sql
    \i price_release.sql
    \i credit_requests.sql
    \i loads.sql
    \i grants.sql
    comment on schema nuvra is :'db_mark';
\endif

commit;
