select *
from
(
  select substring(name,7,64) as DBName
  from master..sysdatabases
  where name like 'QMXSM[_]%' and Len(Name)>6
) as VA
where DBName not in (select DBName from QMXSMAccList..AccList where DelFlag=0)
order by DBName
