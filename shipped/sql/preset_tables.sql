-- Tables that exist with the same columns, in the same order, in the template database
-- and in every account set: the wizard copies some of them with "select *".

-- Privilege groups form a tree (ParentID 0 at the top); a privilege's ActionName is the
-- client's action it unlocks, PrivMask the operations it allows (1 browse, 2 add, 4 edit,
-- 8 delete, 16 audit, 32 print).
create table T_PrivGrp (
  KeyID       T_KEYID      not null,
  Code        T_VA32       not null,
  Name        T_VA64       not null,
  Remark      T_VA255      null,
  ParentID    T_INTEGER    not null default 0,
  constraint PK_T_PRIVGRP primary key (KeyID)
)

create table T_Priv (
  KeyID       T_KEYID      not null,
  Code        T_VA32       not null,
  Name        T_VA64       not null,
  PrivGrpID   T_INTEGER    not null,
  ActionName  T_VA64       null,
  PrivMask    T_INTEGER    not null default 0,
  Remark      T_VA255      null,
  UserNo      T_INTEGER    not null default 0,
  constraint PK_T_PRIV primary key (KeyID)
)

-- Entry-form layout of a bill: the header controls are laid out in ColCount columns from
-- (CtrlLeft, CtrlTop); CtrlPos of a control is 0 header, 1 detail grid, 2 footer.
create table RK_BillForm (
  KeyID       T_KEYID      not null,
  BillType    T_INTEGER    not null,
  BillName    T_VA64       not null,
  ColCount    T_INTEGER    not null default 3,
  CtrlLeft    T_INTEGER    not null default 8,
  CtrlTop     T_INTEGER    not null default 8,
  RowSpacing  T_INTEGER    not null default 6,
  ColSpacing  T_INTEGER    not null default 12,
  CtrlWidth   T_INTEGER    not null default 150,
  BoDefault   T_BYTE       not null default 1,
  LayoutName  T_VA64       null,
  FormName    T_VA64       null,
  FrozenCols  T_INTEGER    not null default 0,
  constraint PK_RK_BILLFORM primary key (KeyID)
)

create table RK_BillFormS (
  KeyID       T_KEYID      not null,
  CtrlNo      T_INTEGER    not null,
  CtrlPos     T_BYTE       not null default 0,
  OrderNo     T_INTEGER    not null default 0,
  CtrlType    T_BYTE       not null default 0,
  CtrlState   T_BYTE       not null default 0,
  FieldType   T_BYTE       not null default 0,
  FieldName   T_VA64       not null,
  DefTitle    T_VA64       null,
  UDTitle     T_VA64       null,
  RowNo       T_INTEGER    not null default 0,
  ColNo       T_INTEGER    not null default 0,
  DefWidth    T_INTEGER    not null default 80,
  UDWidth     T_INTEGER    not null default 80,
  DefVisible  T_BYTE       not null default 1,
  BoVisible   T_BYTE       not null default 1,
  MustVisible T_BYTE       not null default 0,
  BoNotNull   T_BYTE       not null default 0,
  constraint PK_RK_BILLFORMS primary key (KeyID, CtrlNo)
)

-- Bill types of the trade side; their detail rows say how a bill of the type is posted
-- to the ledger when the trade and finance sides work together.
create table T_BillType (
  KeyID       T_KEYID      not null,
  Code        T_VA16       not null,
  Name        T_VA64       not null,
  BillClass   T_BYTE       not null default 0,
  IOTag       T_BYTE       not null default 0,
  Prefix      T_VA8        null,
  BoAudit     T_BYTE       not null default 1,
  BoMakeVou   T_BYTE       not null default 0,
  OrderNo     T_INTEGER    not null default 0,
  Closed      T_BYTE       not null default 0,
  Remark      T_VA255      null,
  constraint PK_T_BILLTYPE primary key (KeyID)
)

create table T_BillTypeS (
  KeyID       T_KEYID      not null,
  BillTypeID  T_INTEGER    not null,
  OrderNo     T_INTEGER    not null,
  DCTag       T_BYTE       not null,
  SubSource   T_VA16       not null,
  AmtSource   T_VA16       not null,
  Brief       T_VA64       null,
  constraint PK_T_BILLTYPES primary key (KeyID)
)

create table T_DictType (
  KeyID       T_KEYID      not null,
  Code        T_VA16       not null,
  Name        T_VA64       not null,
  BoSystem    T_BYTE       not null default 0,
  Remark      T_VA255      null,
  constraint PK_T_DICTTYPE primary key (KeyID)
)

create table T_Dict (
  KeyID       T_KEYID      not null,
  DictTypeID  T_INTEGER    not null,
  Code        T_VA16       not null,
  Name        T_VA64       not null,
  OrderNo     T_INTEGER    not null default 0,
  Closed      T_BYTE       not null default 0,
  Remark      T_VA255      null,
  constraint PK_T_DICT primary key (KeyID)
)

-- Print templates of the bills and reports, kept as files.
create table T_TempFile (
  KeyID       T_KEYID      not null,
  TypeName    T_VA64       not null,
  TempName    T_VA64       not null,
  TempFile    T_IMAGE      null,
  Remark      T_VA255      null,
  Version     T_VA16       null,
  EditDate    T_DATETIME   null,
  constraint PK_T_TEMPFILE primary key (KeyID)
)
GO
