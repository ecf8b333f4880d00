-- Sales, finance, materials, fiscal and staff tables behind the sales summary and its drill-downs,
-- with the return view and the average-term function. Conventions: see common.sql.

------------------------------------------------------------------------------------------------------
-- Fiscal and materials reference data
------------------------------------------------------------------------------------------------------

create sequence if not exists nuvra_fis.sq_classificacao_fiscal start with 1000000000;
create table if not exists nuvra_fis.classificacao_fiscal (
    sequencial_classificacao_fiscal  numeric primary key
        default nextval('nuvra_fis.sq_classificacao_fiscal'),
    codigo_ncm    varchar(10) not null,
    descricao     varchar(120) not null,
    aliquota_ipi  numeric(7,4)  -- IPI rate in percent; null or 0: no IPI
);

create table if not exists nuvra_mat.unidade_medida (
    codigo_unidade_medida  varchar(6) primary key,
    descricao              varchar(60) not null
);
insert into nuvra_mat.unidade_medida (codigo_unidade_medida, descricao)
values ('KG', 'Quilograma'), ('UN', 'Unidade'), ('CX', 'Caixa'), ('PC', 'Peça'), ('FD', 'Fardo')
on conflict do nothing;

------------------------------------------------------------------------------------------------------
-- Entities, sales regions, agents and customers
------------------------------------------------------------------------------------------------------

-- Every person or company the ERP deals with; customers and agents point at their entity.
create sequence if not exists nuvra_ven.sq_entidade start with 1000000000;
create table if not exists nuvra_ven.entidade (
    id_entidade      numeric primary key default nextval('nuvra_ven.sq_entidade'),
    codigo_entidade  numeric not null unique,  -- the code users type
    nome             varchar(100) not null,
    fantasia         varchar(60),
    cpf_cnpj         varchar(14),
    tipo_pessoa      char(1),                  -- 'J' company, 'F' person
    uf               char(2),
    ativa            numeric(1) default 1
);

create sequence if not exists nuvra_fin.sq_grupo_regiao_venda start with 1000000000;
create table if not exists nuvra_fin.grupo_regiao_venda (
    id_grupo_regiao_venda  numeric primary key default nextval('nuvra_fin.sq_grupo_regiao_venda'),
    descricao              varchar(60) not null
);

create sequence if not exists nuvra_fin.sq_regiao_venda start with 1000000000;
create table if not exists nuvra_fin.regiao_venda (
    sequencial_regiao_venda  numeric primary key default nextval('nuvra_fin.sq_regiao_venda'),
    nome                     varchar(60) not null,
    id_grupo_regiao_venda    numeric references nuvra_fin.grupo_regiao_venda,
    ativa                    numeric(1) default 1
);
create index if not exists ix_regiao_venda_grupo on nuvra_fin.regiao_venda (id_grupo_regiao_venda);

-- Regions a user may see (when the staff row does not see them all).
create sequence if not exists nuvra_fin.sq_regiao_usuario start with 1000000000;
create table if not exists nuvra_fin.regiao_usuario (
    id_regiao_usuario        numeric primary key default nextval('nuvra_fin.sq_regiao_usuario'),
    sequencial_regiao_venda  numeric not null references nuvra_fin.regiao_venda,
    usuario                  varchar(30) not null,
    unique (usuario, sequencial_regiao_venda)
);
create index if not exists ix_regiao_usuario_regiao on nuvra_fin.regiao_usuario (sequencial_regiao_venda);

-- COMPOSICAO is the only column the module tests: 'O' ("over") pays the agent what is sold above the
-- table price, so his sales are valued at table price and contractual discounts are not his to
-- deduct; 'V' (commission on the sale value) and 'T' (on the table value) are the ordinary kinds.
create sequence if not exists nuvra_fin.sq_tipo_comissao start with 1000000000;
create table if not exists nuvra_fin.tipo_comissao (
    id_tipo_comissao  numeric primary key default nextval('nuvra_fin.sq_tipo_comissao'),
    descricao         varchar(60) not null,
    composicao        char(1)
);

create sequence if not exists nuvra_fin.sq_representante start with 1000000000;
create table if not exists nuvra_fin.representante (
    codigo_representante  numeric primary key default nextval('nuvra_fin.sq_representante'),
    id_entidade           numeric not null references nuvra_ven.entidade,
    razao_social          varchar(100) not null,
    nome_fantasia         varchar(60),
    id_tipo_comissao      numeric references nuvra_fin.tipo_comissao,
    faturar               numeric(1),  -- 1: only orders with an issued invoice count as his sales
    tipo_agente           varchar(1),  -- 'R' external agent, 'V' in-house salesman
    venda_padrao          varchar(20), -- default order form of the agent
    ativo                 numeric(1) default 1
);
create index if not exists ix_representante_entidade on nuvra_fin.representante (id_entidade);

create sequence if not exists nuvra_fin.sq_regiao_representante start with 1000000000;
create table if not exists nuvra_fin.regiao_representante (
    id_regiao_representante  numeric primary key default nextval('nuvra_fin.sq_regiao_representante'),
    sequencial_regiao_venda  numeric not null references nuvra_fin.regiao_venda,
    codigo_representante     numeric not null references nuvra_fin.representante,
    unique (codigo_representante, sequencial_regiao_venda)
);
create index if not exists ix_regiao_representante_regiao
    on nuvra_fin.regiao_representante (sequencial_regiao_venda);

-- A customer's network: branches carry the head office's CNPJ in CGC_MATRIZ; a head office or a
-- stand-alone customer leaves it null.
create sequence if not exists nuvra_fin.sq_cliente start with 1000000000;
create table if not exists nuvra_fin.cliente (
    codigo_cliente           numeric primary key default nextval('nuvra_fin.sq_cliente'),
    id_entidade              numeric not null references nuvra_ven.entidade,
    razao_social             varchar(100) not null,
    nome_fantazia            varchar(60),
    cgc                      varchar(14),  -- CNPJ (or CPF for a person), digits only
    cgc_matriz               varchar(14),
    tipo_pessoa              char(1),
    cidade                   varchar(60),
    uf                       char(2),
    sequencial_regiao_venda  numeric references nuvra_fin.regiao_venda
);
create index if not exists ix_cliente_entidade on nuvra_fin.cliente (id_entidade);
create index if not exists ix_cliente_cgc on nuvra_fin.cliente (cgc);
create index if not exists ix_cliente_cgc_matriz on nuvra_fin.cliente (cgc_matriz);

-- Agent-customer links; a link is live while DATA_EXCLUSAO and USUARIO_EXCLUSAO are null.
create sequence if not exists nuvra_fin.sq_cliente_representante start with 1000000000;
create table if not exists nuvra_fin.cliente_representante (
    id_cliente_representante  numeric primary key
        default nextval('nuvra_fin.sq_cliente_representante'),
    codigo_cliente            numeric not null references nuvra_fin.cliente,
    codigo_representante      numeric not null references nuvra_fin.representante,
    data_inclusao             timestamp(0),
    data_exclusao             timestamp(0),
    usuario_exclusao          varchar(30)
);
create index if not exists ix_cliente_representante_cliente
    on nuvra_fin.cliente_representante (codigo_cliente);
create index if not exists ix_cliente_representante_repr
    on nuvra_fin.cliente_representante (codigo_representante);

------------------------------------------------------------------------------------------------------
-- Staff
------------------------------------------------------------------------------------------------------

-- The staff row of a database user holds his permissions; a user without one sees no sales data.
create sequence if not exists nuvra_rh.sq_funcionario start with 1000000000;
create table if not exists nuvra_rh.funcionario (
    id_funcionario               numeric primary key default nextval('nuvra_rh.sq_funcionario'),
    nome                         varchar(100) not null,
    username                     varchar(30) unique,  -- the database user, upper case
    id_entidade                  numeric references nuvra_ven.entidade,
    visualizar_regioes           numeric(1) default 0,  -- 1: sees every sales region
    visualizar_pedidos           numeric(1) default 0,  -- 1: sees the orders of every region and team
    visualiza_pedidos_usuario    numeric(1) default 0,  -- 1: sees only the orders he typed
    cancelar_pedido              numeric(1) default 0,
    libera_pedido_sem_sintegra   numeric(1) default 0,
    permite_cliente_dev_romaneio numeric(1) default 0,
    permite_reabrir_pedido       numeric(1) default 0
);

------------------------------------------------------------------------------------------------------
-- Sales teams
------------------------------------------------------------------------------------------------------

create sequence if not exists nuvra_ven.sq_equipe_venda start with 1000000000;
create table if not exists nuvra_ven.equipe_venda (
    id_equipe_venda        numeric primary key default nextval('nuvra_ven.sq_equipe_venda'),
    codigo_equipe_venda    numeric not null unique,  -- the code users type
    descricao              varchar(60) not null,
    id_grupo_regiao_venda  numeric references nuvra_fin.grupo_regiao_venda,
    ativa                  numeric(1) default 1
);

-- Agents that sell for the team.
create sequence if not exists nuvra_ven.sq_equipe_venda_membro start with 1000000000;
create table if not exists nuvra_ven.equipe_venda_membro (
    id_equipe_venda_membro  numeric primary key default nextval('nuvra_ven.sq_equipe_venda_membro'),
    id_equipe_venda         numeric not null references nuvra_ven.equipe_venda,
    codigo_representante    numeric not null references nuvra_fin.representante,
    unique (id_equipe_venda, codigo_representante)
);
create index if not exists ix_equipe_venda_membro_repr
    on nuvra_ven.equipe_venda_membro (codigo_representante);

-- Database users that work with (and see the orders of) the team.
create sequence if not exists nuvra_ven.sq_equipe_venda_usuario start with 1000000000;
create table if not exists nuvra_ven.equipe_venda_usuario (
    id_equipe_venda_usuario  numeric primary key default nextval('nuvra_ven.sq_equipe_venda_usuario'),
    id_equipe_venda          numeric not null references nuvra_ven.equipe_venda,
    username                 varchar(30) not null,
    unique (id_equipe_venda, username)
);
create index if not exists ix_equipe_venda_usuario_user on nuvra_ven.equipe_venda_usuario (username);

------------------------------------------------------------------------------------------------------
-- Products
------------------------------------------------------------------------------------------------------

create sequence if not exists nuvra_ven.sq_linha start with 1000000000;
create table if not exists nuvra_ven.linha (
    sequencial_linha  numeric primary key default nextval('nuvra_ven.sq_linha'),
    codigo_linha      numeric not null unique,  -- shown as "000"
    descricao         varchar(60) not null,
    sigla             varchar(10)
);

create sequence if not exists nuvra_ven.sq_produto start with 1000000000;
create table if not exists nuvra_ven.produto (
    sequencial_produto               numeric primary key default nextval('nuvra_ven.sq_produto'),
    codigo_produto                   numeric not null unique,  -- the code users type
    descricao                        varchar(120) not null,
    codigo_unidade_medida            varchar(6) not null references nuvra_mat.unidade_medida,
    sequencial_linha                 numeric not null references nuvra_ven.linha,
    sequencial_classificacao_fiscal  numeric references nuvra_fis.classificacao_fiscal,
    peso_liquido                     numeric(15,4),  -- kg per unit sold (per box for KG products)
    ativo                            numeric(1) default 1
);
create index if not exists ix_produto_linha on nuvra_ven.produto (sequencial_linha);

------------------------------------------------------------------------------------------------------
-- Company parameters, order categories, payment conditions
------------------------------------------------------------------------------------------------------

-- One row per company.
create table if not exists nuvra_ven.parametros (
    codigo_empresa                numeric primary key references nuvra_fis.empresa,
    corte_automatico_pedido       numeric(1) default 0,
    item_pedido_abaixo_tabela     numeric(1) default 0,
    ped_exibir_obs_corpo          numeric(1) default 0,
    ped_exibir_obs_faturamento    numeric(1) default 0,
    altera_comissao_item_pedido   numeric(1) default 0,
    utiliza_limite_credito_rpl    numeric(1) default 0,
    layout_exportacao_dados       varchar(30),
    utiliza_frete_pedido          numeric(1) default 0,
    busca_especie_cobranca_venda  numeric(1) default 0,
    tabela_preco_descentralizada  numeric(1) default 0,
    id_especie_cobranca_padrao    numeric,
    utiliza_estoque_reservado     numeric(1) default 0
);

-- OPERACAO: 'V' sale, 'R' transfer or consignment shipment ("remessa"), 'B' bonus, 'T' exchange,
-- 'A' free sample.
create sequence if not exists nuvra_ven.sq_categoria_pedido start with 1000000000;
create table if not exists nuvra_ven.categoria_pedido (
    sequencial_categoria_pedido  numeric primary key default nextval('nuvra_ven.sq_categoria_pedido'),
    descricao                    varchar(60) not null,
    operacao                     varchar(2) not null,
    ativa                        numeric(1) default 1,
    consulta_sit_cliente_sefaz   numeric(1),  -- null reads as 1
    gerar_nota_remessa           numeric(1) default 0
);

create sequence if not exists nuvra_ven.sq_condicao_pagamento start with 1000000000;
create table if not exists nuvra_ven.condicao_pagamento (
    sequencial_condicao_pagamento  numeric primary key
        default nextval('nuvra_ven.sq_condicao_pagamento'),
    codigo_condicao_pagamento      varchar(20) not null,
    descricao                      varchar(60) not null,
    ativa                          numeric(1) default 1
);

-- Installments of a payment condition, in days after the invoice; equal shares.
create table if not exists nuvra_ven.condicao_pagamento_parcela (
    sequencial_condicao_pagamento  numeric not null references nuvra_ven.condicao_pagamento,
    numero_parcela                 numeric not null,
    dias                           numeric not null,
    primary key (sequencial_condicao_pagamento, numero_parcela)
);

------------------------------------------------------------------------------------------------------
-- Orders and their items
------------------------------------------------------------------------------------------------------

-- SITUACAO: 'E' typed, 'A' approved, 'F' invoiced, 'C' cancelled, 'R' rejected. FECHADO 0 while
-- typed, 1 once closed. DATA_FATURAMENTO is the invoicing moment (with its time of day); it is what
-- the sales summary filters on.
create sequence if not exists nuvra_ven.sq_pedido start with 1000000000;
create table if not exists nuvra_ven.pedido (
    sequencial_pedido              numeric primary key default nextval('nuvra_ven.sq_pedido'),
    numero_pedido                  numeric not null,
    codigo_empresa                 numeric not null references nuvra_fis.empresa,
    codigo_cliente                 numeric not null references nuvra_fin.cliente,
    codigo_representante           numeric references nuvra_fin.representante,
    sequencial_regiao_venda        numeric references nuvra_fin.regiao_venda,
    id_equipe_venda                numeric references nuvra_ven.equipe_venda,
    sequencial_categoria_pedido    numeric references nuvra_ven.categoria_pedido,
    sequencial_condicao_pagamento  numeric references nuvra_ven.condicao_pagamento,
    data_emissao                   timestamp(0) not null,
    data_criacao                   timestamp(0),
    data_entrega                   timestamp(0),
    data_faturamento               timestamp(0),
    situacao                       char(1) not null default 'E',
    fechado                        numeric(1) default 0,
    valor_frete                    numeric(15,2),
    pedido_cliente                 varchar(30),  -- the customer's purchase order number
    sequencial_pedido_origem       numeric references nuvra_ven.pedido,
    observacao                     varchar(4000)
);
create index if not exists ix_pedido_faturamento
    on nuvra_ven.pedido (date_trunc('day', data_faturamento), codigo_empresa);
create index if not exists ix_pedido_emissao on nuvra_ven.pedido (data_emissao, codigo_empresa);
create index if not exists ix_pedido_cliente on nuvra_ven.pedido (codigo_cliente);
create index if not exists ix_pedido_representante on nuvra_ven.pedido (codigo_representante);
create index if not exists ix_pedido_origem on nuvra_ven.pedido (sequencial_pedido_origem)
    where sequencial_pedido_origem is not null;

-- QUANTIDADE is in the product's unit (boxes for KG products), QUANTIDADE_PESO the weight in kg
-- (weighed once shipped), QUANTIDADE_EXPEDIDO the quantity shipped. Prices per unit of the product
-- (per kg for KG products). DESCONTO_CONTRATUAL: the customer's contractual discount, in percent.
-- SEQUENCIAL_PRODUTO_FATURAMENTO: the product the item is invoiced as, when not its own.
create sequence if not exists nuvra_ven.sq_item_pedido start with 1000000000;
create table if not exists nuvra_ven.item_pedido (
    sequencial_item_pedido          numeric primary key default nextval('nuvra_ven.sq_item_pedido'),
    sequencial_pedido               numeric not null references nuvra_ven.pedido,
    sequencial_produto              numeric not null references nuvra_ven.produto,
    sequencial_produto_faturamento  numeric references nuvra_ven.produto,
    quantidade                      numeric(15,3) not null,
    quantidade_expedido             numeric(15,3),
    quantidade_peso                 numeric(15,3),
    valor_unitario                  numeric(15,4),
    valor_unitario_tabela           numeric(15,4),
    desconto_contratual             numeric(7,4)
);
create index if not exists ix_item_pedido_pedido on nuvra_ven.item_pedido (sequencial_pedido);
create index if not exists ix_item_pedido_produto on nuvra_ven.item_pedido (sequencial_produto);
create index if not exists ix_item_pedido_produto_fat on nuvra_ven.item_pedido (sequencial_produto_faturamento)
    where sequencial_produto_faturamento is not null;

-- Export orders stuffed into a container.
create sequence if not exists nuvra_ven.sq_container start with 1000000000;
create table if not exists nuvra_ven.container (
    id_container       numeric primary key default nextval('nuvra_ven.sq_container'),
    sequencial_pedido  numeric not null references nuvra_ven.pedido,
    numero_container   varchar(20)
);
create index if not exists ix_container_pedido on nuvra_ven.container (sequencial_pedido);

------------------------------------------------------------------------------------------------------
-- Invoices and returns
------------------------------------------------------------------------------------------------------

-- Output invoices; SITUACAO 'I' issued, 'C' cancelled.
create sequence if not exists nuvra_mat.sq_nota_saida start with 1000000000;
create table if not exists nuvra_mat.nota_saida (
    sequencial_nota_saida  numeric primary key default nextval('nuvra_mat.sq_nota_saida'),
    codigo_empresa         numeric not null references nuvra_fis.empresa,
    sequencial_pedido      numeric references nuvra_ven.pedido,
    codigo_cliente         numeric references nuvra_fin.cliente,
    numero_nota            numeric not null,
    serie                  varchar(3),
    data_emissao           timestamp(0) not null,
    situacao               char(1) not null default 'I'
);
create index if not exists ix_nota_saida_pedido on nuvra_mat.nota_saida (sequencial_pedido);

create sequence if not exists nuvra_mat.sq_nota_saida_desconto start with 1000000000;
create table if not exists nuvra_mat.nota_saida_desconto (
    id_nota_saida_desconto  numeric primary key default nextval('nuvra_mat.sq_nota_saida_desconto'),
    sequencial_nota_saida   numeric not null references nuvra_mat.nota_saida,
    descricao               varchar(60),
    valor                   numeric(15,2) not null
);
create index if not exists ix_nota_saida_desconto_nota on nuvra_mat.nota_saida_desconto (sequencial_nota_saida);

-- Product lines of an output invoice, with the IPI and the freight charged on each.
create sequence if not exists nuvra_ven.sq_item_saida_produto start with 1000000000;
create table if not exists nuvra_ven.item_saida_produto (
    sequencial_item_saida   numeric primary key default nextval('nuvra_ven.sq_item_saida_produto'),
    sequencial_nota_saida   numeric not null references nuvra_mat.nota_saida,
    sequencial_produto      numeric not null references nuvra_ven.produto,
    sequencial_item_pedido  numeric references nuvra_ven.item_pedido,
    quantidade              numeric(15,3),
    peso                    numeric(15,3),
    valor_unitario          numeric(15,4),
    valor_total             numeric(15,2),
    valor_ipi               numeric(15,2),
    valor_frete             numeric(15,2)
);
create index if not exists ix_item_saida_produto_nota
    on nuvra_ven.item_saida_produto (sequencial_nota_saida, sequencial_produto);
create index if not exists ix_item_saida_produto_item on nuvra_ven.item_saida_produto (sequencial_item_pedido);

-- Input invoices. A customer's return refers to the output invoice it returns.
create sequence if not exists nuvra_mat.sq_nota_entrada start with 1000000000;
create table if not exists nuvra_mat.nota_entrada (
    sequencial_nota_entrada  numeric primary key default nextval('nuvra_mat.sq_nota_entrada'),
    codigo_empresa           numeric not null references nuvra_fis.empresa,
    sequencial_nota_saida    numeric references nuvra_mat.nota_saida,
    numero_nota              numeric not null,
    serie                    varchar(3),
    data_emissao             timestamp(0),
    data_livro               timestamp(0) not null,  -- day the invoice entered the books
    situacao                 char(1) not null default 'N'  -- 'N' normal, 'C' cancelled
);
create index if not exists ix_nota_entrada_livro on nuvra_mat.nota_entrada (data_livro);
create index if not exists ix_nota_entrada_saida on nuvra_mat.nota_entrada (sequencial_nota_saida);

-- CODIGO_MATERIAL is the product's SEQUENCIAL_PRODUTO. NATUREZA_OPERACAO is the CFOP without its
-- dot; 1201/2201 (and 1202/2202) are returns of sales.
create sequence if not exists nuvra_mat.sq_item_entrada start with 1000000000;
create table if not exists nuvra_mat.item_entrada (
    sequencial_item_entrada  numeric primary key default nextval('nuvra_mat.sq_item_entrada'),
    sequencial_nota_entrada  numeric not null references nuvra_mat.nota_entrada,
    codigo_material          numeric not null references nuvra_ven.produto,
    natureza_operacao        varchar(5) not null,
    quantidade               numeric(15,3),
    peso                     numeric(15,3),
    valor_unitario_item      numeric(15,4),
    valor_total              numeric(15,2)
);
create index if not exists ix_item_entrada_nota on nuvra_mat.item_entrada (sequencial_nota_entrada, codigo_material);

------------------------------------------------------------------------------------------------------
-- Returns of sales: one row per returned product line of a return invoice that is not cancelled,
-- with the order, customer, agent, region, team, category, product and line of the sale it returns.
-- The company is the one that received the return; ID_GRUPO_REGIAO_VENDA is the region's group,
-- else the team's; the payment condition is the order's.
------------------------------------------------------------------------------------------------------

create or replace view nuvra_ven.v_devolucao_venda as
select ne.sequencial_nota_entrada,
       ie.sequencial_item_entrada,
       ie.codigo_material,
       ne.numero_nota                  as numero_nota_entrada,
       ne.data_livro,
       ne.codigo_empresa,
       ns.sequencial_nota_saida,
       p.sequencial_pedido,
       p.numero_pedido,
       p.data_emissao,
       p.codigo_cliente,
       c.razao_social                  as razao_social_cliente,
       c.cgc                           as cgc_cliente,
       p.codigo_representante,
       r.razao_social                  as razao_social_representante,
       p.sequencial_regiao_venda,
       coalesce(rv.id_grupo_regiao_venda, ev.id_grupo_regiao_venda) as id_grupo_regiao_venda,
       p.id_equipe_venda,
       ev.codigo_equipe_venda,
       p.sequencial_categoria_pedido,
       cp.operacao,
       pr.sequencial_produto,
       pr.codigo_produto,
       pr.descricao                    as descricao_produto,
       pr.codigo_unidade_medida,
       l.sequencial_linha,
       l.codigo_linha,
       l.descricao                     as descricao_linha,
       ie.quantidade,
       ie.peso                         as devolucao_peso,
       ie.valor_total                  as devolucao_venda,
       ie.valor_unitario_item,
       p.sequencial_condicao_pagamento
  from nuvra_mat.item_entrada ie
  join nuvra_mat.nota_entrada ne on ne.sequencial_nota_entrada = ie.sequencial_nota_entrada
  join nuvra_mat.nota_saida ns on ns.sequencial_nota_saida = ne.sequencial_nota_saida
  join nuvra_ven.pedido p on p.sequencial_pedido = ns.sequencial_pedido
  join nuvra_fin.cliente c on c.codigo_cliente = p.codigo_cliente
  join nuvra_ven.produto pr on pr.sequencial_produto = ie.codigo_material
  join nuvra_ven.linha l on l.sequencial_linha = pr.sequencial_linha
  left join nuvra_fin.representante r on r.codigo_representante = p.codigo_representante
  left join nuvra_fin.regiao_venda rv on rv.sequencial_regiao_venda = p.sequencial_regiao_venda
  left join nuvra_ven.equipe_venda ev on ev.id_equipe_venda = p.id_equipe_venda
  left join nuvra_ven.categoria_pedido cp on cp.sequencial_categoria_pedido = p.sequencial_categoria_pedido
 where ne.situacao <> 'C'
   and ie.natureza_operacao in ('1201', '2201', '1202', '2202');

------------------------------------------------------------------------------------------------------
-- Average payment term, in days: the mean of the installment days of a payment condition; an order
-- has its condition's term, 0 without a condition or for a condition without installments (cash).
-- The two views give the same values for many rows at once as the function gives for one order;
-- joining the per-condition view on the order's condition spares a second read of the order.
------------------------------------------------------------------------------------------------------

create or replace view nuvra_ven.v_prazo_medio_condicao as
select cpp.sequencial_condicao_pagamento, avg(cpp.dias) as prazo_medio
  from nuvra_ven.condicao_pagamento_parcela cpp
 group by cpp.sequencial_condicao_pagamento;

create or replace function nuvra_ven.prazo_medio_pedido(p_sequencial_pedido numeric) returns numeric
    language sql stable parallel safe
as $$
    select coalesce((select c.prazo_medio
                       from nuvra_ven.pedido p
                       join nuvra_ven.v_prazo_medio_condicao c
                         on c.sequencial_condicao_pagamento = p.sequencial_condicao_pagamento
                      where p.sequencial_pedido = p_sequencial_pedido), 0)
$$;

create or replace view nuvra_ven.v_prazo_medio_pedido as
select p.sequencial_pedido,
       coalesce(c.prazo_medio, 0) as prazo_medio
  from nuvra_ven.pedido p
  left join nuvra_ven.v_prazo_medio_condicao c
    on c.sequencial_condicao_pagamento = p.sequencial_condicao_pagamento;

------------------------------------------------------------------------------------------------------
-- Facts of each order item that the sales summary adds up, kept in nuvra_ven.item_pedido_resumo so
-- that a summary over a year of items reads them instead of working them out row by row. Each is
-- exact in the transaction of every change it follows: triggers on items, products, fiscal classes,
-- invoices, their discounts and their product lines work the facts of the touched orders out afresh
-- from v_item_pedido_resumo, the one place that says how they are computed.
------------------------------------------------------------------------------------------------------

-- The sale value of an item: the shipped quantity (rounded as the summary shows it), or the weight
-- for products sold by the kg, times the unit price, to the cent. An order's invoice discounts and
-- its products' invoiced IPI and freight are shared among its items by these values.
create or replace function nuvra_ven.valor_venda_item(p_unidade varchar, p_expedido numeric,
                                                      p_peso numeric, p_unitario numeric) returns numeric
    language sql immutable parallel safe
as $$
    select case when p_unidade <> 'KG' then round(round(p_expedido, 2) * p_unitario, 2)
                else round(p_peso * p_unitario, 2) end
$$;

-- An item's share of an amount of its order: in proportion to its value among the values of the
-- items that share the amount, in equal parts among them when those are worth nothing; nothing when
-- the amount is null or zero. Shared this way, each amount counts once however many items share it.
create or replace function nuvra_ven.parte_do_item(p_montante numeric, p_valor_item numeric,
                                                   p_valor_itens numeric, p_itens numeric) returns numeric
    language sql immutable parallel safe
as $$
    select case when coalesce(p_montante, 0) = 0 then 0
                when coalesce(p_valor_itens, 0) <> 0
                then p_montante * coalesce(p_valor_item, 0) / p_valor_itens
                else p_montante / p_itens end
$$;

-- The facts of every item, worked out from what is stored now. Only issued invoices ('I') count:
-- a cancelled invoice charged nothing.
--   QUANTIDADE, PESO   shipped quantity and weight as the summary adds them up
--   DESCONTO           the item's share of the discounts of the order's invoices
--   IPI_FRETE          its share of the IPI and freight invoiced for its product in the order,
--                      among the order's items of that product
--   VALOR              sale value with the fiscal class's IPI, less DESCONTO, plus IPI_FRETE
--   VALOR_VENDA        value at table price with the fiscal class's IPI, less DESCONTO
--   ACORDO             the contractual discount as a fraction
--   NOTA_EMITIDA       whether the order has an issued invoice
create or replace view nuvra_ven.v_item_pedido_resumo as
select b.sequencial_item_pedido,
       b.sequencial_pedido,
       b.sequencial_produto,
       b.quantidade,
       b.peso,
       x.desconto,
       x.ipi_frete,
       b.valor_com_ipi - x.desconto + x.ipi_frete as valor,
       b.valor_tabela - x.desconto as valor_venda,
       b.acordo,
       b.nota_emitida
  from (select i.sequencial_item_pedido,
               i.sequencial_pedido,
               i.sequencial_produto,
               trunc(coalesce(i.quantidade_expedido, 0), 2) as quantidade,
               round(coalesce(i.quantidade_peso, 0), 2) as peso,
               v.valor_item,
               coalesce(case when v.ipi <> 0 then v.valor_item + v.valor_item * v.ipi / 100
                             else v.valor_item end, 0) as valor_com_ipi,
               coalesce(case when pr.codigo_unidade_medida <> 'KG' then
                                 case when v.ipi <> 0
                                      then i.quantidade_expedido * i.valor_unitario_tabela
                                           + i.quantidade_expedido * i.valor_unitario_tabela * v.ipi / 100
                                      else i.quantidade_expedido * i.valor_unitario_tabela end
                             when v.ipi = 0 then round(round(i.quantidade_peso, 2) * i.valor_unitario_tabela, 2)
                             else round(i.quantidade_peso * i.valor_unitario_tabela, 2)
                                  + round(round(i.quantidade_peso, 2) * i.valor_unitario_tabela, 2) * v.ipi / 100
                        end, 0) as valor_tabela,
               coalesce(i.desconto_contratual, 0) / 100 as acordo,
               n.nota_emitida,
               n.desconto as desconto_pedido,
               n.ipi_frete as ipi_frete_produto,
               -- the values the amounts are shared by: of the order's items, and of its items of
               -- the item's product
               sum(v.valor_item) over pedido as valor_itens,
               count(*) over pedido as itens,
               sum(v.valor_item) over pedido_produto as valor_itens_produto,
               count(*) over pedido_produto as itens_produto
          from nuvra_ven.item_pedido i
          join nuvra_ven.produto pr on pr.sequencial_produto = i.sequencial_produto
          left join nuvra_fis.classificacao_fiscal cf
                 on cf.sequencial_classificacao_fiscal = pr.sequencial_classificacao_fiscal
         cross join lateral (
               select coalesce(cf.aliquota_ipi, 0) as ipi,
                      nuvra_ven.valor_venda_item(pr.codigo_unidade_medida, i.quantidade_expedido,
                                                 i.quantidade_peso, i.valor_unitario) as valor_item) v
         -- what the order's issued invoices charge: their discounts, and the IPI and freight of
         -- their lines of the item's product
         cross join lateral (
               select count(*) > 0 as nota_emitida,
                      sum((select sum(d.valor)
                             from nuvra_mat.nota_saida_desconto d
                            where d.sequencial_nota_saida = ns.sequencial_nota_saida)) as desconto,
                      sum((select sum(coalesce(np.valor_ipi, 0) + coalesce(np.valor_frete, 0))
                             from nuvra_ven.item_saida_produto np
                            where np.sequencial_nota_saida = ns.sequencial_nota_saida
                              and np.sequencial_produto = i.sequencial_produto)) as ipi_frete
                 from nuvra_mat.nota_saida ns
                where ns.sequencial_pedido = i.sequencial_pedido and ns.situacao = 'I') n
        window pedido as (partition by i.sequencial_pedido),
               pedido_produto as (partition by i.sequencial_pedido, i.sequencial_produto)) b
 cross join lateral (
       select nuvra_ven.parte_do_item(b.desconto_pedido, b.valor_item, b.valor_itens, b.itens)
                  as desconto,
              nuvra_ven.parte_do_item(b.ipi_frete_produto, b.valor_item, b.valor_itens_produto,
                                      b.itens_produto) as ipi_frete) x;

create table if not exists nuvra_ven.item_pedido_resumo (
    sequencial_item_pedido  numeric primary key,
    sequencial_pedido       numeric not null,
    sequencial_produto      numeric not null,
    quantidade              numeric not null,
    peso                    numeric not null,
    desconto                numeric not null,
    ipi_frete               numeric not null,
    valor                   numeric not null,
    valor_venda             numeric not null,
    acordo                  numeric not null,
    nota_emitida            boolean not null
);
create index if not exists ix_item_pedido_resumo_pedido on nuvra_ven.item_pedido_resumo (sequencial_pedido);
comment on table nuvra_ven.item_pedido_resumo is
    'The facts of v_item_pedido_resumo, kept by triggers; written only by recalcula_item_pedido_resumo.';

-- Works the facts of the given orders' items out afresh. Changes of one order take turns, each
-- reading what the one before it committed; a change that touches very many orders (a fiscal
-- class's rate, say) takes them all at once. Runs as the owner, so the module's users, whose
-- changes the triggers follow, need no right to write the facts themselves.
create or replace function nuvra_ven.recalcula_item_pedido_resumo(p_pedidos numeric[]) returns void
    language plpgsql security definer
    set search_path = pg_catalog, pg_temp
as $$
declare
    c_chave constant integer := hashtext('nuvra_ven.item_pedido_resumo');
    v_pedidos numeric[];
    v_pedido numeric;
begin
    select coalesce(array_agg(distinct x order by x), '{}') into v_pedidos
      from unnest(p_pedidos) x
     where x is not null;
    if cardinality(v_pedidos) = 0 then
        return;
    end if;
    if cardinality(v_pedidos) > 1000 then
        perform pg_advisory_xact_lock(c_chave, 0);
    else
        perform pg_advisory_xact_lock_shared(c_chave, 0);
        foreach v_pedido in array v_pedidos loop
            perform pg_advisory_xact_lock(c_chave, hashtext(v_pedido::text));
        end loop;
    end if;
    delete from nuvra_ven.item_pedido_resumo r
     using unnest(v_pedidos) p(sequencial_pedido)
     where r.sequencial_pedido = p.sequencial_pedido;
    -- A list the view's windows can take in (a join could not reach below them); planned for
    -- the list at hand, small or large.
    execute 'insert into nuvra_ven.item_pedido_resumo
             select * from nuvra_ven.v_item_pedido_resumo where sequencial_pedido = any ($1)'
        using v_pedidos;
end
$$;

-- Statement trigger of the tables the facts depend on. Its argument is a query over the trigger's
-- transition tables (novas, velhas) that names the orders the statement touched.
-- Runs as the owner, the one role that may run the recomputation: users reach it only through
-- these triggers.
create or replace function nuvra_ven.tg_item_pedido_resumo() returns trigger
    language plpgsql security definer
    set search_path = pg_catalog, pg_temp
as $$
declare
    v_pedidos numeric[];
begin
    execute 'select array(' || tg_argv[0] || ')' into v_pedidos;
    perform nuvra_ven.recalcula_item_pedido_resumo(v_pedidos);
    return null;
end
$$;

do $$
declare
    -- each table and the order of one of its rows (alias t)
    c_tabelas constant text[][] := array[
        ['nuvra_ven.item_pedido', 'select t.sequencial_pedido from %s t'],
        ['nuvra_mat.nota_saida', 'select t.sequencial_pedido from %s t'],
        ['nuvra_mat.nota_saida_desconto',
         'select ns.sequencial_pedido from %s t join nuvra_mat.nota_saida ns'
         ' on ns.sequencial_nota_saida = t.sequencial_nota_saida'],
        ['nuvra_ven.item_saida_produto',
         'select ns.sequencial_pedido from %s t join nuvra_mat.nota_saida ns'
         ' on ns.sequencial_nota_saida = t.sequencial_nota_saida']];
    v_tabela text;
    v_nome text;
    i integer;
begin
    for i in 1 .. array_length(c_tabelas, 1) loop
        v_tabela := c_tabelas[i][1];
        v_nome := split_part(v_tabela, '.', 2);
        execute format('create or replace trigger %I after insert on %s referencing new table as novas '
                       'for each statement execute function nuvra_ven.tg_item_pedido_resumo(%L)',
                       'tg_' || v_nome || '_resumo_i', v_tabela, format(c_tabelas[i][2], 'novas'));
        execute format('create or replace trigger %I after update on %s '
                       'referencing new table as novas old table as velhas '
                       'for each statement execute function nuvra_ven.tg_item_pedido_resumo(%L)',
                       'tg_' || v_nome || '_resumo_u', v_tabela,
                       format(c_tabelas[i][2], 'novas') || ' union ' || format(c_tabelas[i][2], 'velhas'));
        execute format('create or replace trigger %I after delete on %s referencing old table as velhas '
                       'for each statement execute function nuvra_ven.tg_item_pedido_resumo(%L)',
                       'tg_' || v_nome || '_resumo_d', v_tabela, format(c_tabelas[i][2], 'velhas'));
    end loop;
end
$$;

-- A product's unit or fiscal class, and a fiscal class's rate, reach every item that uses them.
create or replace trigger tg_produto_resumo_u after update on nuvra_ven.produto
    referencing new table as novas old table as velhas
    for each statement execute function nuvra_ven.tg_item_pedido_resumo(
        'select i.sequencial_pedido from novas n join velhas o on o.sequencial_produto = n.sequencial_produto
           join nuvra_ven.item_pedido i on i.sequencial_produto = n.sequencial_produto
          where (n.codigo_unidade_medida, n.sequencial_classificacao_fiscal)
                is distinct from (o.codigo_unidade_medida, o.sequencial_classificacao_fiscal)');

create or replace trigger tg_classificacao_fiscal_resumo_u after update on nuvra_fis.classificacao_fiscal
    referencing new table as novas old table as velhas
    for each statement execute function nuvra_ven.tg_item_pedido_resumo(
        'select i.sequencial_pedido from novas n
           join velhas o on o.sequencial_classificacao_fiscal = n.sequencial_classificacao_fiscal
           join nuvra_ven.produto pr on pr.sequencial_classificacao_fiscal = n.sequencial_classificacao_fiscal
           join nuvra_ven.item_pedido i on i.sequencial_produto = pr.sequencial_produto
          where n.aliquota_ipi is distinct from o.aliquota_ipi');
