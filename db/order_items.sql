-- Order items: the registers the item window and the item checks read (agent lines, materials and
-- their blocks, unit conversions, price lines, table types, FIFO campaigns, shipping-mode users,
-- warehouses), the export links and store distribution rows an item owns, the settings they read,
-- and stand-ins for the ERP's package routines they call. Conventions: see common.sql.
--
-- Applied after the other order files. Tables another file may also create are created only when
-- missing and extended column by column, so the files may come in either order.

------------------------------------------------------------------------------------------------------
-- Settings and staff rights
------------------------------------------------------------------------------------------------------

alter table nuvra.config_nuvra
    add column if not exists valor_unitario_tabela_preco  char(1),
    add column if not exists versao_estoque_comercial     numeric(1) default 1,
    add column if not exists utiliza_exportacao           numeric(1) default 1;

alter table nuvra_ven.parametros
    add column if not exists almoxarifado_padrao             numeric,
    add column if not exists habilita_criterio_faturamento   numeric(1) default 0;

alter table nuvra_rh.funcionario
    add column if not exists permite_visualizar_comissao  numeric(1) default 0,
    add column if not exists modo_alteracao_comissao      char(1),
    add column if not exists permite_desativar_validacao  numeric(1) default 0,
    add column if not exists visualiza_criterio_expedicao numeric(1) default 0;

-- Users who may change an item's shipping mode where the company locks it.
create sequence if not exists nuvra_ven.sq_usuario_forma_expedicao start with 1000000000;
create table if not exists nuvra_ven.usuario_forma_expedicao (
    id_usuario_forma_expedicao  numeric primary key
        default nextval('nuvra_ven.sq_usuario_forma_expedicao'),
    codigo_empresa              numeric not null,
    usuario                     varchar(30) not null
);

------------------------------------------------------------------------------------------------------
-- Materials, products, units, warehouses and stock
------------------------------------------------------------------------------------------------------

create table if not exists nuvra_mat.material (
    codigo_material  numeric primary key
);
alter table nuvra_mat.material
    add column if not exists descricao      varchar(120),
    add column if not exists tipo_material  char(1);  -- 'S': a service, sold without weight

alter table nuvra_ven.produto
    add column if not exists codigo_material                numeric,
    add column if not exists tipo_unidade_expedicao         char(1),  -- 'U' units, 'P' weight
    add column if not exists forma_expedicao_padrao         char(1),  -- 'L' reader, 'B' manual
    add column if not exists tipo_classificacao             varchar(3),
    add column if not exists permite_carregar_producao_dia  numeric(1) default 0;
create index if not exists ix_produto_material on nuvra_ven.produto (codigo_material);

-- The latest row of a material tells whether it is blocked ('B') or released.
create sequence if not exists nuvra_mat.sq_historico_bloqueio_material start with 1000000000;
create table if not exists nuvra_mat.historico_bloqueio_material (
    id_historico_bloqueio_material  numeric primary key
        default nextval('nuvra_mat.sq_historico_bloqueio_material'),
    codigo_material                 numeric not null,
    data                            timestamp(0) not null,
    tipo                            char(1) not null
);
create index if not exists ix_historico_bloqueio_material
    on nuvra_mat.historico_bloqueio_material (codigo_material, data);

-- The units a material may also be billed in.
create sequence if not exists nuvra_mat.sq_conversao_unidade start with 1000000000;
create table if not exists nuvra_mat.conversao_unidade (
    id_conversao_unidade      numeric primary key default nextval('nuvra_mat.sq_conversao_unidade'),
    codigo_material           numeric not null,
    unidade_medida_conversao  varchar(6) not null,
    fator_conversao           numeric(15,6)
);
create index if not exists ix_conversao_unidade_material
    on nuvra_mat.conversao_unidade (codigo_material);

create table if not exists nuvra_mat.almoxarifado (
    codigo_almoxarifado  numeric primary key
);
-- ID_ENTIDADE_RELACIONADA: the party whose goods a stock-of-another-party warehouse keeps.
alter table nuvra_mat.almoxarifado
    add column if not exists descricao       varchar(60),
    add column if not exists codigo_empresa  numeric,
    add column if not exists ativo           numeric(1) default 1,
    add column if not exists id_entidade_relacionada  numeric;

create or replace view nuvra_mat.v_almoxarifado as
    select codigo_almoxarifado, descricao, codigo_empresa, id_entidade_relacionada
      from nuvra_mat.almoxarifado
     where coalesce(ativo, 1) = 1;

-- The commercial stock the stock routines below report: one row per warehouse and material.
create table if not exists nuvra_mat.saldo_estoque_comercial (
    codigo_almoxarifado  numeric not null,
    codigo_material      numeric not null,
    quantidade           numeric(15,3) default 0,
    peso                 numeric(15,3) default 0,
    primary key (codigo_almoxarifado, codigo_material)
);

------------------------------------------------------------------------------------------------------
-- Agents' lines, price lines and table types
------------------------------------------------------------------------------------------------------

create sequence if not exists nuvra_ven.sq_linha_representante start with 1000000000;
create table if not exists nuvra_ven.linha_representante (
    id_linha_representante  numeric primary key default nextval('nuvra_ven.sq_linha_representante'),
    codigo_representante    numeric not null,
    sequencial_linha        numeric not null
);
alter table nuvra_ven.linha_representante
    add column if not exists desconto numeric(7,4) default 0;
create index if not exists ix_linha_representante
    on nuvra_ven.linha_representante (codigo_representante, sequencial_linha);

-- A product's price on a price table, per payment condition where the table prices by condition.
create sequence if not exists nuvra_ven.sq_item_preco start with 1000000000;
create table if not exists nuvra_ven.item_preco (
    sequencial_item_preco          numeric primary key default nextval('nuvra_ven.sq_item_preco'),
    sequencial_tabela_preco        numeric not null,
    sequencial_produto             numeric not null
);
alter table nuvra_ven.item_preco
    add column if not exists sequencial_condicao_pagamento  numeric,
    add column if not exists preco                          numeric(15,4),
    add column if not exists comissao                       numeric(7,4);
create index if not exists ix_item_preco_tabela
    on nuvra_ven.item_preco (sequencial_tabela_preco, sequencial_produto);

create sequence if not exists nuvra_ven.sq_tipo_tabela start with 1000000000;
create table if not exists nuvra_ven.tipo_tabela (
    id_tipo_tabela  numeric primary key default nextval('nuvra_ven.sq_tipo_tabela'),
    descricao       varchar(60)
);
alter table nuvra_ven.tipo_tabela
    add column if not exists permitir_alterar_preco numeric(1) default 1;

alter table nuvra_ven.tabela_preco
    add column if not exists id_tipo_tabela  numeric,
    add column if not exists cancelado       numeric(1) default 0;

------------------------------------------------------------------------------------------------------
-- FIFO campaigns
------------------------------------------------------------------------------------------------------

create sequence if not exists nuvra_ven.sq_campanha_fifo start with 1000000000;
create table if not exists nuvra_ven.campanha_fifo (
    id_campanha_fifo  numeric primary key default nextval('nuvra_ven.sq_campanha_fifo'),
    descricao         varchar(100)
);
alter table nuvra_ven.campanha_fifo
    add column if not exists codigo_empresa         numeric,
    add column if not exists data_vigencia_inicial  timestamp(0),
    add column if not exists data_vigencia_final    timestamp(0);

create sequence if not exists nuvra_ven.sq_campanha_fifo_representante start with 1000000000;
create table if not exists nuvra_ven.campanha_fifo_representante (
    id_campanha_fifo_representante  numeric primary key
        default nextval('nuvra_ven.sq_campanha_fifo_representante'),
    id_campanha_fifo                numeric not null,
    codigo_representante            numeric not null
);
create index if not exists ix_campanha_fifo_representante
    on nuvra_ven.campanha_fifo_representante (id_campanha_fifo);

create sequence if not exists nuvra_ven.sq_campanha_fifo_tabela_preco start with 1000000000;
create table if not exists nuvra_ven.campanha_fifo_tabela_preco (
    id_campanha_fifo_tabela_preco  numeric primary key
        default nextval('nuvra_ven.sq_campanha_fifo_tabela_preco'),
    id_campanha_fifo               numeric not null,
    sequencial_tabela_preco        numeric not null
);
create index if not exists ix_campanha_fifo_tabela_preco
    on nuvra_ven.campanha_fifo_tabela_preco (id_campanha_fifo);

create sequence if not exists nuvra_ven.sq_campanha_fifo_item start with 1000000000;
create table if not exists nuvra_ven.campanha_fifo_item (
    id_campanha_fifo_item  numeric primary key default nextval('nuvra_ven.sq_campanha_fifo_item'),
    id_campanha_fifo       numeric not null,
    sequencial_produto     numeric not null
);
alter table nuvra_ven.campanha_fifo_item
    add column if not exists preco_fifo numeric(15,4);
create index if not exists ix_campanha_fifo_item on nuvra_ven.campanha_fifo_item (id_campanha_fifo);

------------------------------------------------------------------------------------------------------
-- What an item owns: export links and the store distribution row
------------------------------------------------------------------------------------------------------

create sequence if not exists nuvra_ven.sq_item_pedido_exportacao start with 1000000000;
create table if not exists nuvra_ven.item_pedido_exportacao (
    id_item_pedido_exportacao  numeric primary key
        default nextval('nuvra_ven.sq_item_pedido_exportacao'),
    sequencial_item_pedido     numeric not null,
    sequencial_nota_entrada    numeric,
    codigo_material            numeric,
    quantidade_exportada       numeric(15,3),
    numero_re                  varchar(30)
);
create index if not exists ix_item_pedido_exportacao_item
    on nuvra_ven.item_pedido_exportacao (sequencial_item_pedido);

create sequence if not exists nuvra_ven.sq_pedido_distribuicao_rede start with 1000000000;
create table if not exists nuvra_ven.pedido_distribuicao_rede (
    id_pedido_distribuicao_rede  numeric primary key
        default nextval('nuvra_ven.sq_pedido_distribuicao_rede'),
    sequencial_pedido            numeric not null,
    sequencial_item_pedido       numeric not null
);
do $$
begin
    for n in 1..50 loop
        execute format('alter table nuvra_ven.pedido_distribuicao_rede '
                       'add column if not exists codigo_cliente_%s numeric, '
                       'add column if not exists quantidade_%s numeric(15,3)', n, n);
    end loop;
end
$$;
-- One distribution row per item, whoever saves the item or places a store first.
delete from nuvra_ven.pedido_distribuicao_rede d
 where exists (select 1 from nuvra_ven.pedido_distribuicao_rede o
                where o.sequencial_item_pedido = d.sequencial_item_pedido
                  and o.id_pedido_distribuicao_rede < d.id_pedido_distribuicao_rede);
create unique index if not exists ux_pedido_distribuicao_rede_item
    on nuvra_ven.pedido_distribuicao_rede (sequencial_item_pedido);

------------------------------------------------------------------------------------------------------
-- Stand-ins for the ERP's package routines
------------------------------------------------------------------------------------------------------

-- The table's own price of a product (the commission composition "O" reads it as the table price).
create or replace function nuvra_ven.pkg_tabela_preco__valor_unitario_tabela(
    p_sequencial_tabela_preco numeric, p_sequencial_produto numeric, p_sequencial_linha numeric,
    p_sequencial_condicao_pagamento numeric, p_codigo_cliente numeric,
    p_sequencial_regiao_venda numeric)
    returns numeric
    language sql stable
as $$
    select coalesce((select max(ip.preco)
                       from nuvra_ven.item_preco ip
                      where ip.sequencial_tabela_preco = p_sequencial_tabela_preco
                        and ip.sequencial_produto = p_sequencial_produto), 0)
$$;

-- Gross weight of a re-invoiced quantity: packaging is not modelled, so it is the net weight.
create or replace function nuvra_ven.peso_bruto_produto(p_sequencial_produto numeric,
                                                         p_peso_refaturar numeric,
                                                         p_tara numeric,
                                                         p_quantidade_refaturar numeric)
    returns numeric
    language sql immutable
as $$
    select coalesce(p_peso_refaturar, 0) + coalesce(p_tara, 0)
$$;

-- The item's commission: the product's line on the price table (null when it has none).
create or replace function nuvra_ven.pkg_pedido__comissao(p_sequencial_pedido numeric,
                                                           p_sequencial_produto numeric,
                                                           p_sequencial_tabela_preco numeric)
    returns numeric
    language sql stable
as $$
    select max(ip.comissao)
      from nuvra_ven.pedido pe
      join nuvra_ven.item_preco ip
        on ip.sequencial_tabela_preco = coalesce(p_sequencial_tabela_preco, pe.sequencial_tabela_preco)
       and ip.sequencial_produto = p_sequencial_produto
     where pe.sequencial_pedido = p_sequencial_pedido
$$;

-- The product's average weight in stock: its registered net weight.
create or replace function nuvra_ven.pkg_item_pedido__peso_medio(p_sequencial_produto numeric,
                                                                  p_codigo_empresa numeric,
                                                                  p_data timestamp,
                                                                  p_codigo_almoxarifado numeric)
    returns numeric
    language sql stable
as $$
    select pr.peso_liquido from nuvra_ven.produto pr where pr.sequencial_produto = p_sequencial_produto
$$;

-- Commercial stock available (stock version 2).
create or replace function nuvra_mat.pkg_saldo_estoque__ppl_saldo_comercial_disponivel(
    p_codigo_almoxarifado numeric, p_codigo_material numeric, p_data timestamp,
    p_data_embarque timestamp)
    returns table (quantidade_disponivel numeric, peso_disponivel numeric)
    language sql stable
as $$
    select coalesce(sum(s.quantidade), 0), coalesce(sum(s.peso), 0)
      from nuvra_mat.saldo_estoque_comercial s
     where s.codigo_almoxarifado = p_codigo_almoxarifado
       and s.codigo_material = p_codigo_material
$$;

-- Stock available for sale out of production (stock version 1).
create or replace function nuvra_mat.pkg_saldo_estoque__ppl_saldo_disponivel(
    p_codigo_empresa numeric, p_codigo_almoxarifado numeric, p_codigo_material numeric,
    p_data timestamp, p_data_embarque timestamp)
    returns table (qtde_disponivel_producao numeric, peso_disponivel_producao numeric)
    language sql stable
as $$
    select * from nuvra_mat.pkg_saldo_estoque__ppl_saldo_comercial_disponivel(
        p_codigo_almoxarifado, p_codigo_material, p_data, p_data_embarque)
$$;

-- The quota still available to a region and sector: the company's commercial stock of the product.
create or replace function nuvra_ven.pkg_disponibilidade_produto__estoque_disponivel_cota(
    p_codigo_empresa numeric, p_sequencial_produto numeric, p_sequencial_regiao_venda numeric,
    p_id_setor numeric, p_data timestamp, p_id_campanha_fifo numeric)
    returns numeric
    language sql stable
as $$
    select coalesce(sum(s.quantidade), 0)
      from nuvra_ven.produto pr
      join nuvra_mat.saldo_estoque_comercial s on s.codigo_material = pr.codigo_material
      join nuvra_mat.almoxarifado a on a.codigo_almoxarifado = s.codigo_almoxarifado
     where pr.sequencial_produto = p_sequencial_produto
       and a.codigo_empresa = p_codigo_empresa
$$;

------------------------------------------------------------------------------------------------------
-- Returns re-invoiced into an order (an order that re-invoices a return keeps its items' products)
------------------------------------------------------------------------------------------------------

create sequence if not exists nuvra_ven.sq_devolucao_pedido start with 1000000000;
create table if not exists nuvra_ven.devolucao_pedido (
    id_devolucao_pedido  numeric primary key default nextval('nuvra_ven.sq_devolucao_pedido'),
    sequencial_pedido    numeric,
    data_devolucao       timestamp(0)
);

create sequence if not exists nuvra_ven.sq_devolucao_pedido_refaturado start with 1000000000;
create table if not exists nuvra_ven.devolucao_pedido_refaturado (
    id_devolucao_pedido_refaturado  numeric primary key
        default nextval('nuvra_ven.sq_devolucao_pedido_refaturado'),
    id_devolucao_pedido             numeric not null,
    sequencial_pedido               numeric not null
);
create index if not exists ix_devolucao_pedido_refaturado
    on nuvra_ven.devolucao_pedido_refaturado (sequencial_pedido);

------------------------------------------------------------------------------------------------------
-- The prices of a product's line on a price table that the price-list line reads
------------------------------------------------------------------------------------------------------

alter table nuvra_ven.item_preco
    add column if not exists preco_minimo    numeric(15,4),
    add column if not exists preco_maximo    numeric(15,4),
    add column if not exists preco_promocao  numeric(15,4),
    add column if not exists preco_acordo    numeric(15,4),
    add column if not exists preco_liberado  numeric(15,4);
