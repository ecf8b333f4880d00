-- The order header's lookups and checks: the categories, price tables, payment conditions and
-- sections open to an order's agent, customer and company, the address data its customer must
-- have, the entry invoices a return order refers to, and the company's working-day calendar.

------------------------------------------------------------------------------------------------------
-- Order categories open to an agent, a customer, a company
------------------------------------------------------------------------------------------------------

-- PERMISSAO_EMPRESA 1: the category is open only to the companies listed for it. CATEGORIA_DEFAULT
-- 1 puts it first among equals; FATURAMENTO_PRODUTO_FALTA 1 asks for the return invoice.
alter table nuvra_ven.categoria_pedido
    add column if not exists permissao_empresa          numeric(1) default 0,
    add column if not exists categoria_default          numeric(1) default 0,
    add column if not exists faturamento_produto_falta  numeric(1) default 0;

-- "default" 1 marks the link's default category.
create sequence if not exists nuvra_ven.sq_categoria_pedido_representante start with 1000000000;
create table if not exists nuvra_ven.categoria_pedido_representante (
    id_categoria_pedido_representante  numeric primary key
        default nextval('nuvra_ven.sq_categoria_pedido_representante'),
    sequencial_categoria_pedido  numeric not null,
    codigo_representante         numeric not null,
    "default"                    numeric(1) default 0,
    unique (codigo_representante, sequencial_categoria_pedido)
);

create sequence if not exists nuvra_ven.sq_categoria_pedido_cliente start with 1000000000;
create table if not exists nuvra_ven.categoria_pedido_cliente (
    id_categoria_pedido_cliente  numeric primary key
        default nextval('nuvra_ven.sq_categoria_pedido_cliente'),
    sequencial_categoria_pedido  numeric not null,
    codigo_cliente               numeric not null,
    "default"                    numeric(1) default 0,
    unique (codigo_cliente, sequencial_categoria_pedido)
);

create table if not exists nuvra_ven.categoria_pedido_empresa (
    sequencial_categoria_pedido  numeric not null,
    codigo_empresa               numeric not null,
    primary key (sequencial_categoria_pedido, codigo_empresa)
);

------------------------------------------------------------------------------------------------------
-- Price tables of a customer and of an agent, their blocks and their conditions
------------------------------------------------------------------------------------------------------

-- TIPO_PRECO 'CA' priced by condition (TABELA_PRECO_CONDICAO), 'CO' each item priced per
-- condition (ITEM_PRECO), 'UN' one price for any condition.
alter table nuvra_ven.tabela_preco alter column tipo_preco type varchar(2);
create index if not exists ix_tabela_preco_numero on nuvra_ven.tabela_preco (numero_tabela);

-- PADRAO 1: the customer's default table.
create sequence if not exists nuvra_fin.sq_cliente_tabela_preco start with 1000000000;
create table if not exists nuvra_fin.cliente_tabela_preco (
    id_cliente_tabela_preco  numeric primary key
        default nextval('nuvra_fin.sq_cliente_tabela_preco'),
    codigo_cliente           numeric not null,
    sequencial_tabela_preco  numeric not null,
    padrao                   numeric(1) default 0,
    unique (codigo_cliente, sequencial_tabela_preco)
);

create sequence if not exists nuvra_ven.sq_tabela_preco_representante start with 1000000000;
create table if not exists nuvra_ven.tabela_preco_representante (
    id_tabela_preco_representante  numeric primary key
        default nextval('nuvra_ven.sq_tabela_preco_representante'),
    codigo_representante     numeric not null,
    sequencial_tabela_preco  numeric not null,
    unique (codigo_representante, sequencial_tabela_preco)
);

-- The table's state over time: the latest row (greatest DATA) is the current one; SITUACAO 'B'
-- blocks it.
create sequence if not exists nuvra_ven.sq_ocorrencia_tabela_preco start with 1000000000;
create table if not exists nuvra_ven.ocorrencia_tabela_preco (
    id_ocorrencia_tabela_preco  numeric primary key
        default nextval('nuvra_ven.sq_ocorrencia_tabela_preco'),
    sequencial_tabela_preco  numeric not null,
    data                     timestamp(0) not null,
    situacao                 char(1) not null,
    usuario                  varchar(30)
);
create index if not exists ix_ocorrencia_tabela_preco
    on nuvra_ven.ocorrencia_tabela_preco (sequencial_tabela_preco, data);

create table if not exists nuvra_ven.tabela_preco_condicao (
    sequencial_tabela_preco        numeric not null,
    sequencial_condicao_pagamento  numeric not null,
    primary key (sequencial_tabela_preco, sequencial_condicao_pagamento)
);

------------------------------------------------------------------------------------------------------
-- Payment conditions of a credit situation
------------------------------------------------------------------------------------------------------

-- CODIGO_EMPRESA null: the condition is open to the situation in every company. PRINCIPAL 1: the
-- situation's principal condition.
create sequence if not exists nuvra_fin.sq_condicao_situacao start with 1000000000;
create table if not exists nuvra_fin.condicao_situacao (
    id_condicao_situacao           numeric primary key
        default nextval('nuvra_fin.sq_condicao_situacao'),
    sequencial_situacao_cliente    numeric not null,
    sequencial_condicao_pagamento  numeric not null,
    codigo_empresa                 numeric,
    principal                      numeric(1) default 0
);
create index if not exists ix_condicao_situacao
    on nuvra_fin.condicao_situacao (sequencial_situacao_cliente, sequencial_condicao_pagamento);

-- The installments under the name the order header reads them by; the average terms are worked
-- out from the same rows.
create or replace view nuvra_ven.parcela_condicao as
select p.sequencial_condicao_pagamento, c.codigo_condicao_pagamento, p.numero_parcela, p.dias
  from nuvra_ven.condicao_pagamento_parcela p
  join nuvra_ven.condicao_pagamento c on c.sequencial_condicao_pagamento = p.sequencial_condicao_pagamento;

------------------------------------------------------------------------------------------------------
-- Entities and the address data of a customer
------------------------------------------------------------------------------------------------------

create or replace view nuvra_ven.v_entidade as
select e.id_entidade, e.codigo_entidade, e.nome as razao_social, e.fantasia, e.cpf_cnpj as cnpj,
       e.tipo_pessoa, e.uf, e.ativa, e.cep
  from nuvra_ven.entidade e;

alter table nuvra_fin.cliente
    add column if not exists cep  varchar(9);

------------------------------------------------------------------------------------------------------
-- Entry invoices a return order refers to
------------------------------------------------------------------------------------------------------

-- SOLICITAR_BOLETIM_OCORRENCIA 1: an entry of the category opens an occurrence (a return) that an
-- order may invoice.
create sequence if not exists nuvra_mat.sq_categoria_nota_entrada start with 1000000000;
create table if not exists nuvra_mat.categoria_nota_entrada (
    sequencial_categoria_nota_entrada  numeric primary key
        default nextval('nuvra_mat.sq_categoria_nota_entrada'),
    descricao                     varchar(60),
    solicitar_boletim_ocorrencia  numeric(1) default 0
);

-- SITUACAO 'F' closed; NOTA_ENTRADA the document number as typed.
alter table nuvra_mat.nota_entrada
    add column if not exists sequencial_categoria_nota_entrada  numeric,
    add column if not exists codigo_cliente                     numeric,
    add column if not exists nota_entrada                       numeric,
    add column if not exists especie                            varchar(5),
    add column if not exists data_entrada                       timestamp(0);

-- TIPO_DOCUMENTO 1: the invoice of the output note itself.
alter table nuvra_nfe.nota_fiscal
    add column if not exists tipo_documento  numeric default 1;

------------------------------------------------------------------------------------------------------
-- The company's working days
------------------------------------------------------------------------------------------------------

-- The due date moved to the company's next working day when it falls on a weekend.
create or replace function nuvra_fin.pkg_financeiro__vencimento_prorrogado(p_codigo_empresa numeric,
                                                                       p_data timestamp)
    returns timestamp
    language sql stable
as $$
    select case extract(isodow from p_data)
               when 6 then date_trunc('day', p_data) + interval '2 days'
               when 7 then date_trunc('day', p_data) + interval '1 day'
               else date_trunc('day', p_data)
           end
$$;
