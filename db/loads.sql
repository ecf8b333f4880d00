-- Load assignment: the routing state of an order's integration row, the user's right to change a
-- load already integrated with a routing system, the candidate list's index, and the stand-ins of
-- the order weight and of the loading-order moves. Runs after order_reinvoicing.sql; safe to run
-- again.

-- SITUACAO_INTEGRACAO: 'P' pending (also a missing row), 'E' sent to the routing system, 'R'
-- returned from it.
alter table nuvra_ven.pedido_integracao
    add column if not exists situacao_integracao  char(1);

alter table nuvra_rh.funcionario
    add column if not exists permite_alterar_rom_integrado  numeric(1) default 0;

-- The load windows list a company's orders of a period that are on no load.
create index if not exists ix_pedido_sem_romaneio on nuvra_ven.pedido (codigo_empresa, data_emissao)
    where sequencial_romaneio is null;

-- The gross weight of an order's items: a weight item ('P') weighs its quantity, any other item
-- its product's gross weight times its quantity (nothing when the product has none); null for an
-- order without items.
create or replace function nuvra_ven.calcula_peso_itens_pedido(p_sequencial_pedido numeric)
    returns numeric
    language sql stable parallel safe
    set search_path = pg_catalog, pg_temp
as $$
    select sum(coalesce(case when i.tipo_unidade_medida = 'P' then i.quantidade
                             else p.peso_bruto * i.quantidade end, 0))
      from nuvra_ven.item_pedido i
      join nuvra_ven.produto p on p.sequencial_produto = i.sequencial_produto
     where i.sequencial_pedido = p_sequencial_pedido
$$;

-- Swaps the loading position of an order with the one of its neighbour in the load's order
-- (position, then order number): the one before it (p_passo -1) or after it (+1). The first or
-- the last order, or an order not on the load, changes nothing. The load's orders are locked
-- first, so two moves on one load take turns and each sees the other's result.
create or replace function nuvra_ven.pkg_pedido__move_ordem_carregamento(p_sequencial_romaneio numeric,
                                                                         p_sequencial_pedido numeric,
                                                                         p_passo integer)
    returns void
    language plpgsql
    set search_path = pg_catalog, pg_temp
as $$
declare
    v_pedidos numeric[];
    v_ordens  numeric[];
    v_atual   integer;
    v_vizinho integer;
begin
    perform 1 from nuvra_ven.pedido
     where sequencial_romaneio = p_sequencial_romaneio
     order by sequencial_pedido
       for update;
    select array_agg(sequencial_pedido order by coalesce(ordem_carregamento, 0), numero_pedido, sequencial_pedido),
           array_agg(coalesce(ordem_carregamento, 0) order by coalesce(ordem_carregamento, 0), numero_pedido,
                     sequencial_pedido)
      into v_pedidos, v_ordens
      from nuvra_ven.pedido
     where sequencial_romaneio = p_sequencial_romaneio;
    v_atual := array_position(v_pedidos, p_sequencial_pedido);
    if v_atual is null then
        return;
    end if;
    v_vizinho := v_atual + p_passo;
    if v_vizinho < 1 or v_vizinho > cardinality(v_pedidos) then
        return;
    end if;
    update nuvra_ven.pedido
       set ordem_carregamento = case sequencial_pedido when p_sequencial_pedido then v_ordens[v_vizinho]
                                                        else v_ordens[v_atual] end
     where sequencial_pedido in (p_sequencial_pedido, v_pedidos[v_vizinho]);
end
$$;

create or replace function nuvra_ven.pkg_pedido__adianta_ordem_carregamento(p_sequencial_romaneio numeric,
                                                                            p_sequencial_pedido numeric)
    returns void
    language sql
    set search_path = pg_catalog, pg_temp
as $$
    select nuvra_ven.pkg_pedido__move_ordem_carregamento(p_sequencial_romaneio, p_sequencial_pedido, -1)
$$;

create or replace function nuvra_ven.pkg_pedido__retarda_ordem_carregamento(p_sequencial_romaneio numeric,
                                                                            p_sequencial_pedido numeric)
    returns void
    language sql
    set search_path = pg_catalog, pg_temp
as $$
    select nuvra_ven.pkg_pedido__move_ordem_carregamento(p_sequencial_romaneio, p_sequencial_pedido, 1)
$$;

-- What building and sending a load writes. A load's freight modality and cost object come from its
-- first order; LOCAL_EXPEDICAO 'L' is where a load made here is dispatched from (the dispatch check
-- looks at no order of a load without it).
alter table nuvra_ven.romaneio
    add column if not exists codigo_objeto_custo      numeric,
    add column if not exists codigo_modalidade_frete  numeric;
alter table nuvra_ven.romaneio alter column local_expedicao set default 'L';
alter table nuvra_ven.romaneio alter column expedido set default 0;

alter table nuvra_ven.categoria_pedido
    add column if not exists codigo_objeto_custo  numeric;

-- UTILIZA_ORDEM_ENTREGA 1: a load's loading order is reversed when it is sent.
alter table nuvra_ven.parametros
    add column if not exists utiliza_ordem_entrega  numeric(1);

-- The items dispatch loads onto a load; a load with such rows is never deleted here.
create sequence if not exists nuvra_ven.sq_item_romaneio start with 1000000000;
create table if not exists nuvra_ven.item_romaneio (
    id_item_romaneio     numeric primary key default nextval('nuvra_ven.sq_item_romaneio'),
    sequencial_romaneio  numeric not null
);
create index if not exists ix_item_romaneio_romaneio on nuvra_ven.item_romaneio (sequencial_romaneio);
