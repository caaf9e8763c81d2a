/*M!999999\- enable the sandbox mode */ 
-- MariaDB dump 10.19
/*!40101 SET NAMES utf8mb4 */;
/*!40103 SET TIME_ZONE='+00:00' */;
CREATE TABLE `t` (`a` int, KEY `k` (`a`) /*!50060 USING BTREE */) ENGINE=MEMORY COMMENT='x; /* y */';
INSERT INTO `t` VALUES (1),(2);
/*!50001 CREATE ALGORITHM=UNDEFINED */
/*!50001 VIEW `v` AS select '*/;' AS `x` */;
select /*+ NO_ICP(t) */ 1; # tail
-- Dump completed
