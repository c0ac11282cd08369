-- Top level of the bench design: the soft processor, its memories and the clock manager.
library ieee;
use ieee.std_logic_1164.all;

entity Top is
  port (CLK_BRD : in std_logic; LEDS : out std_logic_vector(7 downto 0));
end Top;

architecture Structure of Top is
  signal clk_cpu : std_logic;
begin
  U_CLK1 : entity work.Blinker port map (CLK => CLK_BRD, Q => clk_cpu);
  LEDS <= (others => clk_cpu);
end Structure;
