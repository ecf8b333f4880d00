-- Re-invoicing the goods of a returns report from the order window: the report's items, the link
-- of each re-invoiced order to its report and load, the columns of a load made for re-invoicing,
-- and the stand-in of the quantity still to re-invoice. Runs after order_closing.sql; safe to run
-- again.

-- REFATURAMENTO 1: the report's goods are to be invoiced again. RASTREABILIDADE_REFATURAMENTO 1:
-- they are loaded again batch by batch. DESC_RAFATURAMENTO: the pending flag as the report shows it.
alter table nuvra_ven.boletim_ocorrencia_dev
    add column if not exists refaturamento                  numeric(1) default 0,
    add column if not exists rastreabilidade_refaturamento  numeric(1) default 0;

-- One row per product and price returned; CLIENTE_DESTINO_REFATURAMENTO: the customer the goods
-- are invoiced to again (null: the customer of the report's order).
create sequence if not exists nuvra_ven.sq_boletim_ocorrencia_dev_item start with 1000000000;
create table if not exists nuvra_ven.boletim_ocorrencia_dev_item (
    id_boletim_ocorrencia_dev_item  numeric primary key
        default nextval('nuvra_ven.sq_boletim_ocorrencia_dev_item'),
    id_boletim_ocorrencia_dev       numeric not null,
    sequencial_produto              numeric not null,
    quantidade                      numeric(15,3) default 0,
    peso                            numeric(15,3) default 0,
    peso_bruto                      numeric(15,3) default 0,
    codigo_unidade_medida           varchar(6),
    tipo_unidade_medida             char(1),
    valor_unitario                  numeric(15,4),
    valor_unitario_tabela           numeric(15,4),
    unidade_medida_faturamento      varchar(6),
    valor_unitario_faturamento      numeric(15,4),
    sequencial_produto_faturamento  numeric,
    quantidade_faturamento          numeric(15,3),
    modo_embarque                   char(1),
    cliente_destino_refaturamento   numeric
);
create index if not exists ix_boletim_ocorrencia_dev_item
    on nuvra_ven.boletim_ocorrencia_dev_item (id_boletim_ocorrencia_dev);

-- The load each re-invoiced order rides on.
create sequence if not exists nuvra_ven.sq_boletim_pedido_refaturado start with 1000000000;
alter table nuvra_ven.boletim_pedido_refaturado
    add column if not exists id_boletim_pedido_refaturado  numeric
        default nextval('nuvra_ven.sq_boletim_pedido_refaturado'),
    add column if not exists sequencial_romaneio           numeric;

-- A load made for re-invoiced orders is released and shipped when made.
alter table nuvra_ven.romaneio
    add column if not exists data_saida                 timestamp(0),
    add column if not exists sequencial_regiao_venda    numeric,
    add column if not exists usuario_visto              varchar(30),
    add column if not exists sequencial_transportadora  numeric,
    add column if not exists liberado                   numeric(1) default 0,
    add column if not exists uf_placa                   varchar(2),
    add column if not exists placa_carreta              varchar(10),
    add column if not exists placa_carreta2             varchar(10),
    add column if not exists codigo_veiculo             numeric;

-- What is still to re-invoice of a product of a report for a destination customer: what the
-- report returned less what its other re-invoiced orders (not cancelled) already carry; never
-- below 0.
create or replace function nuvra_ven.pkg_boletim_pedido_refaturado__quantidaderefaturamento(
    p_id_boletim_ocorrencia numeric, p_sequencial_produto numeric,
    p_sequencial_pedido_refatura numeric, p_cliente_destino numeric,
    out p_quantidade_refaturar numeric, out p_peso_refaturar numeric,
    out p_qtde_peso_bruto_refatura numeric)
    language sql stable
as $$
    with devolvido as (
        select coalesce(sum(i.quantidade), 0) as quantidade, coalesce(sum(i.peso), 0) as peso,
               coalesce(sum(i.peso_bruto), 0) as bruto
          from nuvra_ven.boletim_ocorrencia_dev_item i
         where i.id_boletim_ocorrencia_dev = p_id_boletim_ocorrencia
           and i.sequencial_produto = p_sequencial_produto
           and i.cliente_destino_refaturamento is not distinct from p_cliente_destino),
    refaturado as (
        select coalesce(sum(case when it.tipo_unidade_medida = 'P' then 0 else it.quantidade end), 0)
                   as quantidade,
               coalesce(sum(case when it.tipo_unidade_medida = 'P' then it.quantidade
                                 else it.quantidade_peso end), 0) as peso,
               coalesce(sum(it.quantidade_peso_bruto), 0) as bruto
          from nuvra_ven.boletim_pedido_refaturado b
          join nuvra_ven.pedido p on p.sequencial_pedido = b.sequencial_pedido
          join nuvra_ven.item_pedido it on it.sequencial_pedido = b.sequencial_pedido
         where b.id_boletim_ocorrencia_dev = p_id_boletim_ocorrencia
           and b.sequencial_pedido <> coalesce(p_sequencial_pedido_refatura, 0)
           and coalesce(p.situacao, 'A') <> 'C'
           and it.sequencial_produto = p_sequencial_produto)
    select greatest(d.quantidade - r.quantidade, 0), greatest(d.peso - r.peso, 0),
           greatest(d.bruto - r.bruto, 0)
      from devolvido d, refaturado r
$$;
