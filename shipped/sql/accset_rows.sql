-- Rows every new account set starts with. Tables that the wizard fills without clearing
-- them first stay empty here.

-- The administrator; the wizard sets the password the operator chooses.
insert into T_Operator(KeyID, Code, Name, Password, BoAdmin, DeptID, Closed, Remark)
  values(1, '001', '系统管理员', '', 1, null, 0, '账套管理员')

insert into CW_Money(KeyID, Code, Name, Rate, BoBase, Closed) values(1, 'RMB', '人民币', 1, 1, 0)
insert into CW_Money(KeyID, Code, Name, Rate, BoBase, Closed) values(2, 'USD', '美元', 0, 0, 0)
insert into CW_Money(KeyID, Code, Name, Rate, BoBase, Closed) values(3, 'HKD', '港币', 0, 0, 0)
insert into CW_Money(KeyID, Code, Name, Rate, BoBase, Closed) values(4, 'EUR', '欧元', 0, 0, 0)

insert into CW_RptType(KeyID, Name, Closed) values(1, '资产负债表', 0)
insert into CW_RptType(KeyID, Name, Closed) values(101, '利润表', 0)
insert into CW_RptType(KeyID, Name, Closed) values(401, '现金流量表', 0)
GO
