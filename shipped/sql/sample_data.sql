-- The sample company: a small office-supplies wholesaler in Guangzhou that opens its
-- books on 1 January 2024. Subjects are found by code (2006 chart, lengths 4-3-3).

-- What the wizard sends after the chart: the code lengths, then (trading partners kept as
-- auxiliary accounts) the partner flag on the four control subjects.
 insert into CW_SubLen(KeyID,SubLen1,SubLen2,SubLen3,SubLen4,SubLen5,SubLen6) values(1,4,7,10,13,16,19)
 update CW_Subject set BoTrader=1  where HoldSub in (1131,1151,2121,2131)
GO

-- Subject types by the subjects' category.
insert into CW_SubType(KeyID, Code, Name, Closed) values(1, '1', '资产', 0)
insert into CW_SubType(KeyID, Code, Name, Closed) values(2, '2', '负债', 0)
insert into CW_SubType(KeyID, Code, Name, Closed) values(3, '3', '共同', 0)
insert into CW_SubType(KeyID, Code, Name, Closed) values(4, '4', '所有者权益', 0)
insert into CW_SubType(KeyID, Code, Name, Closed) values(5, '5', '成本', 0)
insert into CW_SubType(KeyID, Code, Name, Closed) values(6, '6', '损益', 0)
update CW_Subject set SubTypeID=Property
update CW_Subject set BoSign=1, BoOften=1 where Code in ('1001', '1002')
update CW_Subject set BoFlow=1 where Code in ('1001', '1002', '1012')
update CW_Subject set BoGoods=1, BoQty=1, Measure='数量' where Code='1405'
update CW_Subject set BoDept=1 where Code in ('6601', '6602')
update CW_Subject set BoEmp=1 where Code='1221'
update CW_Subject set BoOften=1 where Code in ('1122', '2202', '1405', '6001', '6401', '6601', '6602')
GO

insert into T_Operator(KeyID, Code, Name, Password, BoAdmin, DeptID, Closed, Remark)
  values(2, '002', '李芳', '', 0, 2, 0, '会计')
insert into T_Operator(KeyID, Code, Name, Password, BoAdmin, DeptID, Closed, Remark)
  values(3, '003', '王静', '', 0, 2, 0, '出纳')
insert into T_Operator(KeyID, Code, Name, Password, BoAdmin, DeptID, Closed, Remark)
  values(4, '004', '陈伟', '', 0, 3, 0, '销售')
insert into T_Operator(KeyID, Code, Name, Password, BoAdmin, DeptID, Closed, Remark)
  values(5, '005', '孙强', '', 0, 5, 0, '仓管')

-- Privileges by job: the accountant keeps the books and reports, the cashier the money,
-- the salesman the sales bills, the storekeeper the stock.
insert into T_OpPriv(KeyID, OpID, PrivID, PrivMask)
  select 2000+P.KeyID, 2, P.KeyID, P.PrivMask from T_Priv P inner join T_PrivGrp G on G.KeyID=P.PrivGrpID
  where G.Code in ('01', '06', '07')
insert into T_OpPriv(KeyID, OpID, PrivID, PrivMask)
  select 3000+P.KeyID, 3, P.KeyID, P.PrivMask from T_Priv P inner join T_PrivGrp G on G.KeyID=P.PrivGrpID
  where G.Code='05'
insert into T_OpPriv(KeyID, OpID, PrivID, PrivMask)
  select 4000+P.KeyID, 4, P.KeyID, P.PrivMask from T_Priv P inner join T_PrivGrp G on G.KeyID=P.PrivGrpID
  where G.Code='03' and P.ActionName<>'actViewCost'
insert into T_OpPriv(KeyID, OpID, PrivID, PrivMask)
  select 5000+P.KeyID, 5, P.KeyID, P.PrivMask from T_Priv P inner join T_PrivGrp G on G.KeyID=P.PrivGrpID
  where G.Code='04'
GO

insert into T_Area(KeyID, Code, Name, ParentID, Closed) values(1, '44', '广东省', 0, 0)
insert into T_Area(KeyID, Code, Name, ParentID, Closed) values(2, '4401', '广州市', 1, 0)
insert into T_Area(KeyID, Code, Name, ParentID, Closed) values(3, '4403', '深圳市', 1, 0)
insert into T_Area(KeyID, Code, Name, ParentID, Closed) values(4, '4404', '珠海市', 1, 0)
insert into T_Area(KeyID, Code, Name, ParentID, Closed) values(5, '4406', '佛山市', 1, 0)
insert into T_Area(KeyID, Code, Name, ParentID, Closed) values(6, '4419', '东莞市', 1, 0)
insert into T_Area(KeyID, Code, Name, ParentID, Closed) values(7, '4420', '中山市', 1, 0)

insert into T_Bank(KeyID, Code, Name, Closed) values(1, '01', '中国工商银行', 0)
insert into T_Bank(KeyID, Code, Name, Closed) values(2, '02', '中国农业银行', 0)
insert into T_Bank(KeyID, Code, Name, Closed) values(3, '03', '中国银行', 0)
insert into T_Bank(KeyID, Code, Name, Closed) values(4, '04', '中国建设银行', 0)
insert into T_Bank(KeyID, Code, Name, Closed) values(5, '05', '交通银行', 0)

insert into T_Brand(KeyID, Code, Name, Closed) values(1, '01', '恒达', 0)
insert into T_Brand(KeyID, Code, Name, Closed) values(2, '02', '金鹰', 0)
insert into T_Brand(KeyID, Code, Name, Closed) values(3, '03', '华彩', 0)

insert into T_BriefType(KeyID, Code, Name, Closed) values(1, '01', '采购', 0)
insert into T_BriefType(KeyID, Code, Name, Closed) values(2, '02', '销售', 0)
insert into T_BriefType(KeyID, Code, Name, Closed) values(3, '03', '费用', 0)
insert into T_BriefType(KeyID, Code, Name, Closed) values(4, '04', '资金', 0)
insert into T_Brief(KeyID, Code, Name, BriefTypeID, Closed) values(1, '0101', '采购商品', 1, 0)
insert into T_Brief(KeyID, Code, Name, BriefTypeID, Closed) values(2, '0102', '支付货款', 1, 0)
insert into T_Brief(KeyID, Code, Name, BriefTypeID, Closed) values(3, '0201', '销售商品', 2, 0)
insert into T_Brief(KeyID, Code, Name, BriefTypeID, Closed) values(4, '0202', '收到货款', 2, 0)
insert into T_Brief(KeyID, Code, Name, BriefTypeID, Closed) values(5, '0301', '报销差旅费', 3, 0)
insert into T_Brief(KeyID, Code, Name, BriefTypeID, Closed) values(6, '0302', '支付房租', 3, 0)
insert into T_Brief(KeyID, Code, Name, BriefTypeID, Closed) values(7, '0303', '支付水电费', 3, 0)
insert into T_Brief(KeyID, Code, Name, BriefTypeID, Closed) values(8, '0304', '计提本月工资', 3, 0)
insert into T_Brief(KeyID, Code, Name, BriefTypeID, Closed) values(9, '0401', '提取现金', 4, 0)
insert into T_Brief(KeyID, Code, Name, BriefTypeID, Closed) values(10, '0402', '现金存入银行', 4, 0)

insert into T_Dept(KeyID, Code, Name, ParentID, Tel, Closed) values(1, '01', '总经理室', 0, '020-87650002', 0)
insert into T_Dept(KeyID, Code, Name, ParentID, Tel, Closed) values(2, '02', '财务部', 0, '020-87650003', 0)
insert into T_Dept(KeyID, Code, Name, ParentID, Tel, Closed) values(3, '03', '销售部', 0, '020-87650004', 0)
insert into T_Dept(KeyID, Code, Name, ParentID, Tel, Closed) values(4, '04', '采购部', 0, '020-87650005', 0)
insert into T_Dept(KeyID, Code, Name, ParentID, Tel, Closed) values(5, '05', '仓储部', 0, '020-87650006', 0)

insert into T_EmpTp(KeyID, Code, Name, Closed) values(1, '01', '管理人员', 0)
insert into T_EmpTp(KeyID, Code, Name, Closed) values(2, '02', '业务人员', 0)
insert into T_EmpTp(KeyID, Code, Name, Closed) values(3, '03', '仓储人员', 0)

insert into T_IOType(KeyID, Code, Name, IOTag, SubID, Closed)
  select 1, '01', '盘盈入库', 0, KeyID, 0 from CW_Subject where Code='1901'
insert into T_IOType(KeyID, Code, Name, IOTag, SubID, Closed)
  select 2, '02', '赠品入库', 0, KeyID, 0 from CW_Subject where Code='6301'
insert into T_IOType(KeyID, Code, Name, IOTag, SubID, Closed)
  select 3, '03', '办公领用', 1, KeyID, 0 from CW_Subject where Code='6602'
insert into T_IOType(KeyID, Code, Name, IOTag, SubID, Closed)
  select 4, '04', '盘亏出库', 1, KeyID, 0 from CW_Subject where Code='1901'
insert into T_IOType(KeyID, Code, Name, IOTag, SubID, Closed)
  select 5, '05', '报损出库', 1, KeyID, 0 from CW_Subject where Code='6711'
insert into T_IOType(KeyID, Code, Name, IOTag, SubID, Closed)
  select 6, '06', '样品赠送', 1, KeyID, 0 from CW_Subject where Code='6601'

insert into T_ItemType(KeyID, Code, Name, IOTag, Closed) values(1, '01', '费用支出', 1, 0)
insert into T_ItemType(KeyID, Code, Name, IOTag, Closed) values(2, '02', '其他收入', 0, 0)
insert into T_Item(KeyID, Code, Name, ItemTypeID, SubID, Closed)
  select 1, '0101', '办公费', 1, KeyID, 0 from CW_Subject where Code='6602'
insert into T_Item(KeyID, Code, Name, ItemTypeID, SubID, Closed)
  select 2, '0102', '差旅费', 1, KeyID, 0 from CW_Subject where Code='6602'
insert into T_Item(KeyID, Code, Name, ItemTypeID, SubID, Closed)
  select 3, '0103', '房租', 1, KeyID, 0 from CW_Subject where Code='6602'
insert into T_Item(KeyID, Code, Name, ItemTypeID, SubID, Closed)
  select 4, '0104', '水电费', 1, KeyID, 0 from CW_Subject where Code='6602'
insert into T_Item(KeyID, Code, Name, ItemTypeID, SubID, Closed)
  select 5, '0105', '业务招待费', 1, KeyID, 0 from CW_Subject where Code='6602'
insert into T_Item(KeyID, Code, Name, ItemTypeID, SubID, Closed)
  select 6, '0106', '运杂费', 1, KeyID, 0 from CW_Subject where Code='6601'
insert into T_Item(KeyID, Code, Name, ItemTypeID, SubID, Closed)
  select 7, '0107', '广告费', 1, KeyID, 0 from CW_Subject where Code='6601'
insert into T_Item(KeyID, Code, Name, ItemTypeID, SubID, Closed)
  select 8, '0108', '银行手续费', 1, KeyID, 0 from CW_Subject where Code='6603'
insert into T_Item(KeyID, Code, Name, ItemTypeID, SubID, Closed)
  select 9, '0201', '废品收入', 2, KeyID, 0 from CW_Subject where Code='6051'
insert into T_Item(KeyID, Code, Name, ItemTypeID, SubID, Closed)
  select 10, '0202', '存款利息', 2, KeyID, 0 from CW_Subject where Code='6603'

insert into T_Object(KeyID, Code, Name, Closed, Remark) values(1, '01', '2024年春季办公用品展', 0, '展会费用与销售')

insert into T_Settle(KeyID, Code, Name, BoBank, Closed) values(1, '01', '现金', 0, 0)
insert into T_Settle(KeyID, Code, Name, BoBank, Closed) values(2, '02', '现金支票', 1, 0)
insert into T_Settle(KeyID, Code, Name, BoBank, Closed) values(3, '03', '转账支票', 1, 0)
insert into T_Settle(KeyID, Code, Name, BoBank, Closed) values(4, '04', '电汇', 1, 0)
insert into T_Settle(KeyID, Code, Name, BoBank, Closed) values(5, '05', '网上银行', 1, 0)
insert into T_Settle(KeyID, Code, Name, BoBank, Closed) values(6, '06', '银行承兑汇票', 1, 0)

insert into T_Store(KeyID, Code, Name, Keeper, Tel, Address, Closed)
  values(1, '01', '总仓', '孙强', '020-87650006', '广州市白云区太和镇物流园B座', 0)
insert into T_Store(KeyID, Code, Name, Keeper, Tel, Address, Closed)
  values(2, '02', '门市部', '陈伟', '020-87650004', '广州市天河区天河北路100号首层', 0)
GO

insert into T_Emp(KeyID, Code, Name, EmpTpID, DeptID, Sex, Duty, Tel, Mobile, Closed)
  values(1, '001', '张明', 1, 1, '男', '总经理', '020-87650002', '13800000001', 0)
insert into T_Emp(KeyID, Code, Name, EmpTpID, DeptID, Sex, Duty, Tel, Mobile, Closed)
  values(2, '002', '李芳', 1, 2, '女', '会计', '020-87650003', '13800000002', 0)
insert into T_Emp(KeyID, Code, Name, EmpTpID, DeptID, Sex, Duty, Tel, Mobile, Closed)
  values(3, '003', '王静', 1, 2, '女', '出纳', '020-87650003', '13800000003', 0)
insert into T_Emp(KeyID, Code, Name, EmpTpID, DeptID, Sex, Duty, Tel, Mobile, Closed)
  values(4, '004', '陈伟', 2, 3, '男', '业务员', '020-87650004', '13800000004', 0)
insert into T_Emp(KeyID, Code, Name, EmpTpID, DeptID, Sex, Duty, Tel, Mobile, Closed)
  values(5, '005', '刘洋', 2, 3, '女', '业务员', '020-87650004', '13800000005', 0)
insert into T_Emp(KeyID, Code, Name, EmpTpID, DeptID, Sex, Duty, Tel, Mobile, Closed)
  values(6, '006', '赵磊', 2, 4, '男', '采购员', '020-87650005', '13800000006', 0)
insert into T_Emp(KeyID, Code, Name, EmpTpID, DeptID, Sex, Duty, Tel, Mobile, Closed)
  values(7, '007', '孙强', 3, 5, '男', '仓管员', '020-87650006', '13800000007', 0)

insert into T_TraderTp(KeyID, Code, Name, ParentID, Closed) values(1, '01', '客户', 0, 0)
insert into T_TraderTp(KeyID, Code, Name, ParentID, Closed) values(2, '0101', '批发客户', 1, 0)
insert into T_TraderTp(KeyID, Code, Name, ParentID, Closed) values(3, '0102', '企事业单位', 1, 0)
insert into T_TraderTp(KeyID, Code, Name, ParentID, Closed) values(4, '02', '供应商', 0, 0)

-- Opening balances: receivables 86 500.00, advance received 10 000.00, payables
-- 74 580.00, advance paid 20 000.00.
insert into T_Trader(KeyID, Code, Name, ShortName, HelpCode, TraderTpID, AreaID, TradKind, Linkman, Tel,
  Address, Zip, BankName, BankAccNo, TaxNo, EmpID, SettleID, CreditLimit, CreditDays, TradBala, PreBala, Closed)
  values(1, 'K001', '广州市明远办公设备有限公司', '明远办公', 'MYBG', 3, 2, 1, '黄志强', '020-38880001',
  '广州市越秀区中山五路20号', '510030', '中国工商银行广州中山五路支行', '3602000109000011111',
  '914401040000000011', 4, 3, 100000, 30, 52300, 0, 0)
insert into T_Trader(KeyID, Code, Name, ShortName, HelpCode, TraderTpID, AreaID, TradKind, Linkman, Tel,
  Address, Zip, BankName, BankAccNo, TaxNo, EmpID, SettleID, CreditLimit, CreditDays, TradBala, PreBala, Closed)
  values(2, 'K002', '佛山市顺达文化用品商行', '顺达文化', 'SDWH', 2, 5, 1, '何丽', '0757-82220002',
  '佛山市禅城区祖庙路8号', '528000', '中国农业银行佛山祖庙支行', '44500101040000022222',
  '914406040000000022', 5, 4, 60000, 30, 34200, 0, 0)
insert into T_Trader(KeyID, Code, Name, ShortName, HelpCode, TraderTpID, AreaID, TradKind, Linkman, Tel,
  Address, Zip, BankName, BankAccNo, TaxNo, EmpID, SettleID, CreditLimit, CreditDays, TradBala, PreBala, Closed)
  values(3, 'K003', '东莞市华信电子科技有限公司', '华信电子', 'HXDZ', 3, 6, 1, '林海', '0769-22330003',
  '东莞市南城区鸿福路50号', '523000', '中国建设银行东莞南城支行', '44001770000000033333',
  '914419000000000033', 4, 4, 0, 0, 0, 10000, 0)
insert into T_Trader(KeyID, Code, Name, ShortName, HelpCode, TraderTpID, AreaID, TradKind, Linkman, Tel,
  Address, Zip, BankName, BankAccNo, TaxNo, EmpID, SettleID, CreditLimit, CreditDays, TradBala, PreBala, Closed)
  values(4, 'G001', '深圳市宏图办公用品批发有限公司', '宏图批发', 'HTPF', 4, 3, 2, '周敏', '0755-83330004',
  '深圳市福田区华强北路18号', '518031', '招商银行深圳华强支行', '755900000000044444',
  '914403000000000044', 6, 4, 0, 45, -46380, 0, 0)
insert into T_Trader(KeyID, Code, Name, ShortName, HelpCode, TraderTpID, AreaID, TradKind, Linkman, Tel,
  Address, Zip, BankName, BankAccNo, TaxNo, EmpID, SettleID, CreditLimit, CreditDays, TradBala, PreBala, Closed)
  values(5, 'G002', '中山市利源纸业有限公司', '利源纸业', 'LYZY', 4, 7, 2, '吴刚', '0760-88440005',
  '中山市火炬开发区工业大道6号', '528437', '中国银行中山火炬支行', '664000000000055555',
  '914420000000000055', 6, 3, 0, 30, -28200, 0, 0)
insert into T_Trader(KeyID, Code, Name, ShortName, HelpCode, TraderTpID, AreaID, TradKind, Linkman, Tel,
  Address, Zip, BankName, BankAccNo, TaxNo, EmpID, SettleID, CreditLimit, CreditDays, TradBala, PreBala, Closed)
  values(6, 'G003', '珠海市嘉禾电器有限公司', '嘉禾电器', 'JHDQ', 4, 4, 2, '郑洁', '0756-33550006',
  '珠海市香洲区人民东路66号', '519000', '交通银行珠海分行', '444000000000066666',
  '914404000000000066', 6, 4, 0, 0, 0, -20000, 0)

insert into T_GoodsType(KeyID, Code, Name, ParentID, Closed) values(1, '01', '办公用纸', 0, 0)
insert into T_GoodsType(KeyID, Code, Name, ParentID, Closed) values(2, '02', '书写与装订', 0, 0)
insert into T_GoodsType(KeyID, Code, Name, ParentID, Closed) values(3, '03', '办公设备', 0, 0)
insert into T_GoodsType(KeyID, Code, Name, ParentID, Closed) values(4, '04', '耗材', 0, 0)
insert into T_GoodsType(KeyID, Code, Name, ParentID, Closed) values(5, '05', '办公家具', 0, 0)
insert into T_GoodsType(KeyID, Code, Name, ParentID, Closed) values(6, '06', '服务', 0, 0)

-- Goods sub-group 5 is stock goods, 11 services (seeded with the chart).
insert into T_Goods(KeyID, Code, Name, HelpCode, Spec, Unit, GoodsTypeID, GoodsSubGpID, BrandID, BarCode,
  TaxRate, InPrice, SalePrice, MinStock, MaxStock, GdInitPrc, Closed)
  values(1, '0101001', 'A4复印纸', 'A4FYZ', '70g 500张/包', '包', 1, 5, 1, '6900000000011', 13, 18.5, 24, 500, 5000, 18.5, 0)
insert into T_Goods(KeyID, Code, Name, HelpCode, Spec, Unit, GoodsTypeID, GoodsSubGpID, BrandID, BarCode,
  TaxRate, InPrice, SalePrice, MinStock, MaxStock, GdInitPrc, Closed)
  values(2, '0102001', '中性笔', 'ZXB', '0.5mm 黑色 12支/盒', '盒', 2, 5, 2, '6900000000028', 13, 9.6, 14, 300, 3000, 9.6, 0)
insert into T_Goods(KeyID, Code, Name, HelpCode, Spec, Unit, GoodsTypeID, GoodsSubGpID, BrandID, BarCode,
  TaxRate, InPrice, SalePrice, MinStock, MaxStock, GdInitPrc, Closed)
  values(3, '0102002', '订书机', 'DSJ', '标准型 24/6', '个', 2, 5, 2, '6900000000035', 13, 12.8, 19.8, 100, 1000, 12.8, 0)
insert into T_Goods(KeyID, Code, Name, HelpCode, Spec, Unit, GoodsTypeID, GoodsSubGpID, BrandID, BarCode,
  TaxRate, InPrice, SalePrice, MinStock, MaxStock, GdInitPrc, Closed)
  values(4, '0102003', '文件夹', 'WJJ', 'A4 单强力夹', '个', 2, 5, 3, '6900000000042', 13, 2.6, 4.5, 500, 5000, 2.6, 0)
insert into T_Goods(KeyID, Code, Name, HelpCode, Spec, Unit, GoodsTypeID, GoodsSubGpID, BrandID, BarCode,
  TaxRate, InPrice, SalePrice, MinStock, MaxStock, GdInitPrc, Closed)
  values(5, '0102004', '计算器', 'JSQ', '12位 太阳能', '个', 2, 5, 3, '6900000000059', 13, 24.5, 36, 100, 800, 24.5, 0)
insert into T_Goods(KeyID, Code, Name, HelpCode, Spec, Unit, GoodsTypeID, GoodsSubGpID, BrandID, BarCode,
  TaxRate, InPrice, SalePrice, MinStock, MaxStock, GdInitPrc, Closed)
  values(6, '0301001', '激光打印机', 'JGDYJ', '黑白 A4 22页/分', '台', 3, 5, 1, '6900000000066', 13, 980, 1280, 10, 80, 980, 0)
insert into T_Goods(KeyID, Code, Name, HelpCode, Spec, Unit, GoodsTypeID, GoodsSubGpID, BrandID, BarCode,
  TaxRate, InPrice, SalePrice, MinStock, MaxStock, GdInitPrc, Closed)
  values(7, '0301002', '碎纸机', 'SZJ', '5级保密 连续碎纸10分钟', '台', 3, 5, 1, '6900000000073', 13, 420, 580, 5, 60, 420, 0)
insert into T_Goods(KeyID, Code, Name, HelpCode, Spec, Unit, GoodsTypeID, GoodsSubGpID, BrandID, BarCode,
  TaxRate, InPrice, SalePrice, MinStock, MaxStock, GdInitPrc, Closed)
  values(8, '0401001', '硒鼓', 'XG', '通用型 1500页', '个', 4, 5, 1, '6900000000080', 13, 168, 228, 30, 300, 168, 0)
insert into T_Goods(KeyID, Code, Name, HelpCode, Spec, Unit, GoodsTypeID, GoodsSubGpID, BrandID, BarCode,
  TaxRate, InPrice, SalePrice, MinStock, MaxStock, GdInitPrc, Closed)
  values(9, '0501001', '文件柜', 'WJG', '四门钢制 1850×900×400', '个', 5, 5, 2, '6900000000097', 13, 560, 780, 5, 50, 560, 0)
insert into T_Goods(KeyID, Code, Name, HelpCode, Spec, Unit, GoodsTypeID, GoodsSubGpID, BrandID, BarCode,
  TaxRate, InPrice, SalePrice, MinStock, MaxStock, GdInitPrc, Closed)
  values(10, '0102900', '办公文具套装', 'BGWJTZ', '中性笔+订书机+计算器', '套', 2, 5, 2, null, 13, 0, 65, 0, 0, 0, 0)
insert into T_Goods(KeyID, Code, Name, HelpCode, Spec, Unit, GoodsTypeID, GoodsSubGpID, BrandID, BarCode,
  TaxRate, InPrice, SalePrice, MinStock, MaxStock, GdInitPrc, Closed)
  values(11, '0601001', '送货安装服务', 'SHAZFW', '广州市内', '次', 6, 11, null, null, 6, 0, 100, 0, 0, 0, 0)

insert into T_GoodsGrp(KeyID, GoodsID, ItemGoodsID, Qty) values(1, 10, 2, 1)
insert into T_GoodsGrp(KeyID, GoodsID, ItemGoodsID, Qty) values(2, 10, 3, 1)
insert into T_GoodsGrp(KeyID, GoodsID, ItemGoodsID, Qty) values(3, 10, 5, 1)

-- Opening stock, 158 760.00 in all.
insert into T_GoodsInit(KeyID, StoreID, GoodsID, Qty, Price, Amount) values(1, 1, 1, 1800, 18.5, 33300)
insert into T_GoodsInit(KeyID, StoreID, GoodsID, Qty, Price, Amount) values(2, 2, 1, 200, 18.5, 3700)
insert into T_GoodsInit(KeyID, StoreID, GoodsID, Qty, Price, Amount) values(3, 1, 2, 1200, 9.6, 11520)
insert into T_GoodsInit(KeyID, StoreID, GoodsID, Qty, Price, Amount) values(4, 2, 2, 300, 9.6, 2880)
insert into T_GoodsInit(KeyID, StoreID, GoodsID, Qty, Price, Amount) values(5, 1, 3, 500, 12.8, 6400)
insert into T_GoodsInit(KeyID, StoreID, GoodsID, Qty, Price, Amount) values(6, 1, 4, 2000, 2.6, 5200)
insert into T_GoodsInit(KeyID, StoreID, GoodsID, Qty, Price, Amount) values(7, 1, 5, 400, 24.5, 9800)
insert into T_GoodsInit(KeyID, StoreID, GoodsID, Qty, Price, Amount) values(8, 1, 6, 36, 980, 35280)
insert into T_GoodsInit(KeyID, StoreID, GoodsID, Qty, Price, Amount) values(9, 2, 6, 4, 980, 3920)
insert into T_GoodsInit(KeyID, StoreID, GoodsID, Qty, Price, Amount) values(10, 1, 7, 30, 420, 12600)
insert into T_GoodsInit(KeyID, StoreID, GoodsID, Qty, Price, Amount) values(11, 1, 8, 120, 168, 20160)
insert into T_GoodsInit(KeyID, StoreID, GoodsID, Qty, Price, Amount) values(12, 1, 9, 25, 560, 14000)

-- Cash 8 600.00; bank deposits 326 400.00.
insert into T_Account(KeyID, Code, Name, AccType, BankID, AccNo, SubID, AccInitBala, AccBala, Closed)
  select 1, '01', '现金', 0, null, null, KeyID, 8600, 8600, 0 from CW_Subject where Code='1001'
insert into T_Account(KeyID, Code, Name, AccType, BankID, AccNo, SubID, AccInitBala, AccBala, Closed)
  select 2, '02', '工行天河支行基本户', 1, 1, '3602000109200012345', KeyID, 286400, 286400, 0
  from CW_Subject where Code='1002'
insert into T_Account(KeyID, Code, Name, AccType, BankID, AccNo, SubID, AccInitBala, AccBala, Closed)
  select 3, '03', '建行体育西支行一般户', 1, 4, '44001580000000098765', KeyID, 40000, 40000, 0
  from CW_Subject where Code='1002'
GO

-- Opening ledger balances, each in its subject's own direction: debits 723 260.00,
-- credits 723 260.00.
insert into CW_SubInit(KeyID, SubID, InitBala) select 1, KeyID, 8600 from CW_Subject where Code='1001'
insert into CW_SubInit(KeyID, SubID, InitBala) select 2, KeyID, 326400 from CW_Subject where Code='1002'
insert into CW_SubInit(KeyID, SubID, InitBala) select 3, KeyID, 86500 from CW_Subject where Code='1122'
insert into CW_SubInit(KeyID, SubID, InitBala) select 4, KeyID, 20000 from CW_Subject where Code='1123'
insert into CW_SubInit(KeyID, SubID, InitBala) select 5, KeyID, 3000 from CW_Subject where Code='1221'
insert into CW_SubInit(KeyID, SubID, InitBala) select 6, KeyID, 158760 from CW_Subject where Code='1405'
insert into CW_SubInit(KeyID, SubID, InitBala) select 7, KeyID, 120000 from CW_Subject where Code='1601'
insert into CW_SubInit(KeyID, SubID, InitBala) select 8, KeyID, 36000 from CW_Subject where Code='1602'
insert into CW_SubInit(KeyID, SubID, InitBala) select 9, KeyID, 74580 from CW_Subject where Code='2202'
insert into CW_SubInit(KeyID, SubID, InitBala) select 10, KeyID, 10000 from CW_Subject where Code='2203'
insert into CW_SubInit(KeyID, SubID, InitBala) select 11, KeyID, 28000 from CW_Subject where Code='2211001'
insert into CW_SubInit(KeyID, SubID, InitBala) select 12, KeyID, 12680 from CW_Subject where Code='2221002'
insert into CW_SubInit(KeyID, SubID, InitBala) select 13, KeyID, 887.6 from CW_Subject where Code='2221008'
insert into CW_SubInit(KeyID, SubID, InitBala) select 14, KeyID, 380.4 from CW_Subject where Code='2221013'
insert into CW_SubInit(KeyID, SubID, InitBala) select 15, KeyID, 500000 from CW_Subject where Code='4001'
insert into CW_SubInit(KeyID, SubID, InitBala) select 16, KeyID, 15000 from CW_Subject where Code='4101001'
insert into CW_SubInit(KeyID, SubID, InitBala) select 17, KeyID, 45732 from CW_Subject where Code='4104006'
GO
