// Placeholder until the table check lands.
namespace tablecheck {}
