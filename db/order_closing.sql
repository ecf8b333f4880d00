-- Closing and reopening an order from the order window: the revalidation flag, a load's vehicle
-- plate (with its seal it marks the load as closed), the pending re-invoicing flag of a returns
-- report, and the order package's closing routines. Runs after order_window.sql; safe to run again.

-- REVALIDAR_PEDIDO 1 asks the database to validate a reopened order again.
alter table nuvra_ven.pedido
    add column if not exists revalidar_pedido  numeric(1) default 0;

alter table nuvra_ven.romaneio
    add column if not exists placa_veiculo  varchar(10);

-- PENDENTE_REFATURAMENTO 1 once an order re-invoicing the report's bulk items was closed.
alter table nuvra_ven.boletim_ocorrencia_dev
    add column if not exists pendente_refaturamento  numeric(1) default 0;

-- The order's validation before it is closed: null when it may be closed, else the reason. The
-- ERP's own rules live in the database; here every order passes.
create or replace function nuvra_ven.pkg_pedido__validar_pedido(p_sequencial_pedido numeric)
    returns varchar
    language sql stable
as $$
    select null::varchar
$$;

-- The store orders of a chain-distributed order, generated once it is closed and approved; the
-- chain distribution keeps its own rules, so nothing is generated here.
create or replace function nuvra_ven.pkg_pedido__gera_pedido_distribuicao_rede(p_sequencial_pedido numeric)
    returns void
    language sql
as $$
    select null::void
$$;

-- Undoes the store orders generated from a chain-distributed order when it is reopened.
create or replace function nuvra_ven.pkg_pedido__desfaz_pedido_distrib_rede(p_sequencial_pedido numeric)
    returns void
    language sql
as $$
    select null::void
$$;
