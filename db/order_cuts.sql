-- Cuts of order items: the part of an item's quantity that could not be delivered, kept pending
-- until it is reclaimed into an order of the same customer or discarded, and the stock figures the
-- cut list reads. Conventions: see common.sql. Runs after the other order files; safe to run again.

-- QUANTIDADE_CORTE (orders.sql): everything cut from the item so far, in the item's unit;
-- QUANTIDADE_RESGATADA the part of it reclaimed into an order since. DATA_DESCARTE and
-- USUARIO_DESCARTE, both filled, mark a cut given up for good.
alter table nuvra_ven.item_pedido
    add column if not exists quantidade_corte      numeric(15,3),
    add column if not exists quantidade_resgatada  numeric(15,3),
    add column if not exists data_corte            timestamp(0),
    add column if not exists usuario_corte         varchar(30),
    add column if not exists justificativa_corte   varchar(100),
    add column if not exists data_descarte         timestamp(0),
    add column if not exists usuario_descarte      varchar(30);
create index if not exists ix_item_pedido_corte on nuvra_ven.item_pedido (sequencial_produto)
    where quantidade_corte > 0;

-- The stock of a company available for sale out of production, one row per product (every
-- product with a material, 0 when there is none in stock): units and weight summed over the
-- company's warehouses, or over one of them. Material 0 lists every product.
create or replace function nuvra_mat.pkg_saldo_estoque__ppl_saldo_disponivel(
    p_codigo_empresa numeric, p_codigo_almoxarifado numeric, p_codigo_material numeric,
    p_data timestamp)
    returns table (sequencial_produto numeric, qtde_disponivel_producao numeric,
                   peso_disponivel_producao numeric)
    language sql stable
as $$
    select pr.sequencial_produto, coalesce(sum(s.quantidade), 0), coalesce(sum(s.peso), 0)
      from nuvra_ven.produto pr
      left join nuvra_mat.almoxarifado a
             on a.codigo_empresa = p_codigo_empresa
            and (coalesce(p_codigo_almoxarifado, 0) = 0 or a.codigo_almoxarifado = p_codigo_almoxarifado)
      left join nuvra_mat.saldo_estoque_comercial s
             on s.codigo_almoxarifado = a.codigo_almoxarifado
            and s.codigo_material = pr.codigo_material
     where pr.codigo_material is not null
       and (coalesce(p_codigo_material, 0) = 0 or pr.codigo_material = p_codigo_material)
     group by pr.sequencial_produto
$$;
