-- The item window's other tabs: shipping criteria, box and pallet reservations (with the stock of
-- pallets, boxes, chambers and addresses they pick from), sales orders and slaughter destinations,
-- the composition that counts a composed item's units, and the entry invoices an item of indirect
-- export is linked to. Conventions: see common.sql.
--
-- Applied after the other order files; tables they may also create are created only when missing
-- and extended column by column.

------------------------------------------------------------------------------------------------------
-- Registers the tabs read
------------------------------------------------------------------------------------------------------

alter table nuvra_ven.produto
    add column if not exists forma_movimentacao  char(1),      -- 'L': a box counts its quantity
    add column if not exists tempo_incubacao     numeric(5),   -- hours before a box may be sold
    add column if not exists principal           numeric(1) default 1;

alter table nuvra_ven.parametros
    add column if not exists id_camara_separacao  numeric;

-- SUB_OPERACAO 'EXP': an export sale; VENDA_EXPORTACAO_INDIRETA 1: its items are linked to the
-- entry invoices of what they export.
alter table nuvra_ven.categoria_pedido
    add column if not exists sub_operacao               varchar(5),
    add column if not exists venda_exportacao_indireta  numeric(1) default 0;

alter table nuvra_ven.ordem_venda
    add column if not exists descricao  varchar(100);
create sequence if not exists nuvra_ven.sq_ordem_venda_item start with 1000000000;
create table if not exists nuvra_ven.ordem_venda_item (
    id_ordem_venda_item  numeric primary key default nextval('nuvra_ven.sq_ordem_venda_item'),
    id_ordem_venda       numeric not null,
    sequencial_produto   numeric not null
);
create index if not exists ix_ordem_venda_item_produto
    on nuvra_ven.ordem_venda_item (sequencial_produto);

alter table nuvra_pec.destino_abate
    add column if not exists sigla  varchar(10),
    add column if not exists ativo  numeric(1) default 1;

-- A composed product: QUANTIDADE units of the component per unit sold.
create sequence if not exists nuvra_ven.sq_composicao start with 1000000000;
create table if not exists nuvra_ven.composicao (
    id_composicao            numeric primary key default nextval('nuvra_ven.sq_composicao'),
    sequencial_produto       numeric not null,
    sequencial_produto_item  numeric,
    quantidade               numeric(15,3) not null
);
create index if not exists ix_composicao_produto on nuvra_ven.composicao (sequencial_produto);

create table if not exists nuvra_mat.fornecedor (
    codigo_fornecedor  numeric primary key,
    nome               varchar(120)
);
alter table nuvra_mat.nota_entrada
    add column if not exists codigo_fornecedor  numeric,
    add column if not exists especie            varchar(5);

-- What issued export invoices already exported of an entry invoice's material.
create sequence if not exists nuvra_mat.sq_item_nota_exportacao start with 1000000000;
create table if not exists nuvra_mat.item_nota_exportacao (
    id_item_nota_exportacao  numeric primary key default nextval('nuvra_mat.sq_item_nota_exportacao'),
    sequencial_nota_saida    numeric not null,
    sequencial_nota_entrada  numeric not null,
    codigo_material          numeric not null,
    quantidade               numeric(15,3)
);
create index if not exists ix_item_nota_exportacao_entrada
    on nuvra_mat.item_nota_exportacao (sequencial_nota_entrada, codigo_material);

------------------------------------------------------------------------------------------------------
-- Stock: chambers, addresses, pallets and boxes (one batch is one box)
------------------------------------------------------------------------------------------------------

create table if not exists nuvra_mat.camara (
    id_camara             numeric primary key,
    descricao             varchar(60),
    nao_disponivel_venda  numeric(1) default 0
);
create table if not exists nuvra_mat.endereco_almoxarifado (
    id_endereco_almoxarifado  numeric primary key,
    descricao                 varchar(60),
    id_camara                 numeric,
    codigo_almoxarifado       numeric
);
-- SITUACAO 'C' closed, 'I' in stock: the states a pallet can be sold from.
create table if not exists nuvra_pcp.pallet (
    id_pallet                 numeric primary key,
    id_endereco_almoxarifado  numeric,
    situacao                  char(1)
);
create table if not exists nuvra_pcp.lote_entrada (
    id_lote_entrada           numeric primary key,
    numero_caixa              varchar(30),
    sequencial_produto        numeric not null,
    id_pallet                 numeric,
    id_endereco_almoxarifado  numeric,
    quantidade                numeric(15,3),
    data_producao             timestamp(0),
    data_etiqueta             timestamp(0),
    data_impressa             timestamp(0),
    data_validade             timestamp(0),
    expedido                  numeric(1) default 0,
    cancelado                 numeric(1) default 0
);
create index if not exists ix_lote_entrada_produto on nuvra_pcp.lote_entrada (sequencial_produto);
create index if not exists ix_lote_entrada_pallet on nuvra_pcp.lote_entrada (id_pallet);

create sequence if not exists nuvra_ven.sq_lote_separacao_ocorrencia start with 1000000000;
create table if not exists nuvra_ven.lote_separacao_ocorrencia (
    id_lote_separacao_ocorrencia  numeric primary key
        default nextval('nuvra_ven.sq_lote_separacao_ocorrencia'),
    id_pallet                     numeric not null,
    data_estorno                  timestamp(0)
);

------------------------------------------------------------------------------------------------------
-- What an item owns: shipping criteria and reservations
------------------------------------------------------------------------------------------------------

-- CRITERIO 'P' production-date window, 'V' validity-date window, 'L' a batch.
create sequence if not exists nuvra_ven.sq_criterio_expedicao start with 1000000000;
create table if not exists nuvra_ven.criterio_expedicao (
    id_criterio_expedicao   numeric primary key default nextval('nuvra_ven.sq_criterio_expedicao'),
    sequencial_item_pedido  numeric not null,
    data_inicial            timestamp(0),
    data_final              timestamp(0),
    quantidade              numeric(15,3),
    usuario_criacao         varchar(30),
    automatico              numeric(1) default 0,
    numero_lote             varchar(30),
    criterio                char(1)
);
create index if not exists ix_criterio_expedicao_item
    on nuvra_ven.criterio_expedicao (sequencial_item_pedido);

create sequence if not exists nuvra_ven.sq_item_reserva_pallet start with 1000000000;
create table if not exists nuvra_ven.item_reserva_pallet (
    id_item_reserva_pallet  numeric primary key default nextval('nuvra_ven.sq_item_reserva_pallet'),
    sequencial_item_pedido  numeric not null,
    id_pallet               numeric not null,
    data_reserva            timestamp(0),
    usuario_reserva         varchar(30),
    quantidade_reservada    numeric(15,3)
);
create index if not exists ix_item_reserva_pallet_item
    on nuvra_ven.item_reserva_pallet (sequencial_item_pedido);
-- A pallet is reserved once: two users reserving it at once, one of them gets it.
delete from nuvra_ven.item_reserva_pallet r
 where exists (select 1 from nuvra_ven.item_reserva_pallet o
                where o.id_pallet = r.id_pallet and o.id_item_reserva_pallet < r.id_item_reserva_pallet);
create unique index if not exists ux_item_reserva_pallet_pallet on nuvra_ven.item_reserva_pallet (id_pallet);

create sequence if not exists nuvra_ven.sq_item_reserva_caixa start with 1000000000;
create table if not exists nuvra_ven.item_reserva_caixa (
    id_item_reserva_caixa   numeric primary key default nextval('nuvra_ven.sq_item_reserva_caixa'),
    sequencial_item_pedido  numeric not null,
    id_lote_entrada         numeric not null,
    data_reserva            timestamp(0),
    usuario_reserva         varchar(30)
);
create index if not exists ix_item_reserva_caixa_item
    on nuvra_ven.item_reserva_caixa (sequencial_item_pedido);
-- A box is reserved once, as a pallet is.
delete from nuvra_ven.item_reserva_caixa r
 where exists (select 1 from nuvra_ven.item_reserva_caixa o
                where o.id_lote_entrada = r.id_lote_entrada
                  and o.id_item_reserva_caixa < r.id_item_reserva_caixa);
create unique index if not exists ux_item_reserva_caixa_lote on nuvra_ven.item_reserva_caixa (id_lote_entrada);
